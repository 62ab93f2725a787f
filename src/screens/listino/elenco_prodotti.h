#pragma once

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QScrollArea>
#include <functional>
#include <memory>

#include "data/listino_repo.h"
#include "ui/misure.h"

class QLabel;

namespace tavolex::ui {

class BottoneIcona;
class EtichettaUnaRiga;
class Interruttore;

// What a product row does: a tap on the row, on its star, on its switch.
// Each gets the product as the row shows it.
struct AzioniRigaListino {
    std::function<void(const ProdottoScheda&)> tocca;
    std::function<void(const ProdottoScheda&)> preferito;
    std::function<void(const ProdottoScheda&)> attivo;
};

// One product of the price list: the favourite star, a wine glass for a
// wine, the name (grey when inactive) over its details line, the price and
// the active switch. Star and switch only report the tap: what they show
// comes from the product the row is given.
class RigaProdotto : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kAltezza = 68;
    // Narrower than this, the price goes under the name.
    static constexpr int kStretta = 460;

    RigaProdotto(std::shared_ptr<const AzioniRigaListino> azioni, QWidget* parent = nullptr);

    // Shows the product; the same product again changes nothing.
    void imposta(const ProdottoScheda& scheda);
    const ProdottoScheda& scheda() const { return _scheda; }

    BottoneIcona* stella() const { return _stella; }
    Interruttore* interruttore() const { return _interruttore; }
    QString descrizione() const;
    QString dettagli() const;
    QString prezzo() const;
    bool calice() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A narrow row (a phone) shows the price under the name, so the name
    // keeps the room.
    void disponiPrezzo();

    std::shared_ptr<const AzioniRigaListino> _azioni;
    ProdottoScheda _scheda;
    bool _vuota = true;
    bool _stretta = false;
    BottoneIcona* _stella;
    QWidget* _bicchiere;
    EtichettaUnaRiga* _descrizione;
    EtichettaUnaRiga* _dettagli;
    QLabel* _prezzo;
    QLabel* _prezzoSotto;
    Interruttore* _interruttore;
};

// The products of one category, 8 px apart, finger-scrolled. Only the rows
// in sight (and a few around them) exist, reused as the list scrolls or
// changes, so a category of hundreds of products costs what a screenful
// does. With no product it shows the text it is given, centred and grey.
class ElencoListino : public QScrollArea {
    Q_OBJECT

public:
    explicit ElencoListino(AzioniRigaListino azioni, QWidget* parent = nullptr);

    // Space around the rows (the phone leaves room for its floating button).
    void setMargini(const QMargins& margini);
    // Shows the products; `testoVuoto` when there are none.
    void imposta(const QList<ProdottoScheda>& prodotti, const QString& testoVuoto);
    // No result yet: nothing at all.
    void svuota();

    const QList<ProdottoScheda>& prodotti() const { return _prodotti; }
    // The rows on screen, top to bottom.
    QList<RigaProdotto*> righe() const;
    QString testoVuoto() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void disponi();
    int passo() const;

    std::shared_ptr<const AzioniRigaListino> _azioni;
    QList<ProdottoScheda> _prodotti;
    QMargins _margini = margini::scheda;
    QWidget* _tela;
    QLabel* _vuoto;
    // Rows by the index of the product they show; the others wait hidden.
    QHash<int, RigaProdotto*> _attive;
    QList<RigaProdotto*> _libere;
};

}  // namespace tavolex::ui
