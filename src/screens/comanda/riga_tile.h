#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>

#include "data/zelto_repo.h"
#include "ui/transizione.h"

class QHBoxLayout;

namespace tavolex::ui {

class Azione;
class IconaQuadra;
class Tondo;

// The details under a row's description, joined by " · ": each child row
// (option or variation) with " " and its price when not 0, the kept list
// price ("prezzo cambiato, era …"), the note between curly quotes.
QString dettagliRiga(const RigaVista& riga);

// What a row's controls run, given the row as last shown.
struct AzioniRiga {
    std::function<void(const RigaVista&)> tocca;
    std::function<void(const RigaVista&)> togliUno;
    std::function<void(const RigaVista&)> aggiungiUno;
    std::function<void(const RigaComanda&)> nota;
    std::function<void(const RigaVista&, qint64 giro)> uscita;
    std::function<void(const RigaVista&)> omaggio;
    std::function<void(const RigaVista&)> prezzo;
    std::function<void(const RigaVista&)> varianti;
    std::function<void(qint64 prodottoId)> allergeni;
};

// One top-level order row in the order panel: its quantity, description,
// details, "NUOVO" while unsent, and its amount ("omaggio" over it struck for
// a gift). Its ground tells its state (selected, unsent, sent) and changes
// over 200 ms. Selected, it opens two more lines of tools. A tap on the
// row itself (not on its tools) runs `tocca`. Reused across emissions: the
// panel hands it each new value of its row.
class RigaTile : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool nuova READ nuova)
    Q_PROPERTY(bool scelta READ scelta)
    Q_PROPERTY(bool omaggio READ omaggio)

public:
    // `azioni` belongs to the panel and outlives the tile.
    RigaTile(const AzioniRiga* azioni, QWidget* parent = nullptr);

    // Answers whether anything shown changed.
    bool imposta(const RigaVista& riga, bool scelta);

    const RigaVista& riga() const { return _riga; }
    qint64 rigaId() const { return _riga.riga.id; }
    bool nuova() const { return !_riga.riga.stampataIl.has_value(); }
    bool scelta() const { return _scelta; }
    bool omaggio() const { return _riga.riga.omaggio != 0; }
    bool inTransizione() const { return _transizione.inCorso(); }

    QString testoQuantita() const;
    QString testoDettagli() const { return _dettagli; }
    QString testoImporto() const;
    // The ground it is heading to (transparent when it has none).
    QColor fondo() const;
    // Where the row's own line ends (the tools lie below it).
    int altezzaRiga() const;
    QWidget* strumenti() const { return _strumenti; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int larghezza) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& punto) const override;

private:
    struct Misura {
        int larghezza = -1;
        int altezza = 0;
        int destra = 0;
        QRect descrizione;
        QRect dettagli;
    };
    const Misura& misura(int larghezza) const;
    QColor bordo() const;
    void creaStrumenti();
    void aggiornaStrumenti();

    const AzioniRiga* _azioni;
    RigaVista _riga;
    bool _scelta = false;
    bool _impostata = false;
    QString _dettagli;
    mutable Misura _misura;

    Transizione _transizione;
    QColor _fondoDa;
    QColor _bordoDa;

    QWidget* _strumenti = nullptr;
    QList<Tondo*> _uscite;
    Azione* _omaggio = nullptr;
    Azione* _prezzo = nullptr;
    Azione* _varianti = nullptr;
    Azione* _allergeni = nullptr;
};

}  // namespace tavolex::ui
