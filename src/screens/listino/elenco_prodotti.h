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

class QFont;
class QLabel;

namespace tavolex::ui {

class BottoneIcona;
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
// the active switch. Name and details show whole, on more lines where the
// width asks for it, and the row grows to hold them. Star and switch only
// report the tap: what they show comes from the product the row is given.
class RigaProdotto : public QAbstractButton {
    Q_OBJECT

public:
    // The least height: a line of name over a line of details.
    static constexpr int kAltezza = 68;
    // Narrower than this, the price goes under the name.
    static constexpr int kStretta = 460;

    RigaProdotto(std::shared_ptr<const AzioniRigaListino> azioni, QWidget* parent = nullptr);

    // The height a row of that width takes to show the product whole, its
    // texts in `base` at the row's sizes.
    static int altezza(const ProdottoScheda& scheda, int larghezza, const QFont& base);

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
    struct Posti;
    // Where everything of the product goes in a row of that width.
    static Posti posti(const ProdottoScheda& scheda, int larghezza, const QFont& base);
    void disponi();

    std::shared_ptr<const AzioniRigaListino> _azioni;
    ProdottoScheda _scheda;
    bool _vuota = true;
    BottoneIcona* _stella;
    QWidget* _bicchiere;
    QLabel* _descrizione;
    QLabel* _dettagli;
    QLabel* _prezzo;
    QLabel* _prezzoSotto;
    Interruttore* _interruttore;
};

// The products of one category, 8 px apart, finger-scrolled, each row as
// tall as its product needs. Only the rows in sight (and a few around them)
// exist, reused as the list scrolls or changes, so a category of hundreds of
// products costs what a screenful does (and their heights, measured on the
// texts alone). With no product it shows the text it is given, centred and
// grey.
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
    // The rows' tops for the products and width shown, measured again when
    // either changed.
    void misura(int larghezzaRiga);

    std::shared_ptr<const AzioniRigaListino> _azioni;
    QList<ProdottoScheda> _prodotti;
    QMargins _margini = margini::scheda;
    // Each row's top in the canvas, then where a row after the last would
    // start; for `_misurata` as the rows' width, -1 when to measure again.
    QList<int> _cime;
    int _misurata = -1;
    QWidget* _tela;
    QLabel* _vuoto;
    // Rows by the index of the product they show; the others wait hidden.
    QHash<int, RigaProdotto*> _attive;
    QList<RigaProdotto*> _libere;
};

}  // namespace tavolex::ui
