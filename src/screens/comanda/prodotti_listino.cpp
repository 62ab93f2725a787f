/*
 * Shows the price list as a grid of tiles or as a list of rows, each with a badge counting that
 * product in the order. An area's imposta refills a pool of widgets by position, switches the
 * empty notice and then calls disponi, which places the widgets and sizes the canvas; a resize
 * runs disponi again. Tiles and rows hold a pointer to the actions kept in their area, and hand
 * them the product they show at that moment. A missing product list shows no products and no
 * notice, while an empty one shows the notice.
 */
#include "screens/comanda/prodotti_listino.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "screens/comanda/pezzi_comanda.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "util/euro.h"

namespace tavolex::ui {

// The short description wins only when it is present and not empty; otherwise the full one is
// used.
QString nomeProdotto(const Prodotto& prodotto) {
    if (prodotto.descrizioneBreve && !prodotto.descrizioneBreve->isEmpty()) {
        return *prodotto.descrizioneBreve;
    }
    return prodotto.descrizione;
}

QString testoPrezzo(const ProdottoListino& prodotto) {
    // The euro sign is written only when there is a single price; with a second one both amounts
    // go without it.
    if (!prodotto.caliceCent) return euro(prodotto.prodotto.prezzoCent) + QStringLiteral(" €");
    return euro(prodotto.prodotto.prezzoCent) + QStringLiteral(" · calice ") +
           euro(*prodotto.caliceCent);
}

// Adds up the rows of the same product: two rows of product 7 with quantities 1 and 2 give 7 → 3.
// Rows without a product id are left out, and a product not in the order has no entry.
QHash<qint64, double> quantitaPerProdotto(const ComandaVista& comanda) {
    QHash<qint64, double> quantita;
    for (const RigaVista& r : comanda.righe) {
        // A key met for the first time starts from 0.0, so no separate insertion is needed.
        if (r.riga.prodottoId) quantita[*r.riga.prodottoId] += r.riga.quantita;
    }
    return quantita;
}

namespace {

constexpr int kRaggio = 14;
constexpr int kMargine = spazio::medio;
constexpr int kAltezzaTile = 112;
constexpr int kSpazio = spazio::medio;
constexpr int kColonne = 4;
constexpr int kAltezzaRiga = 64;
constexpr int kBadge = 28;
// The badge's distance from the tile's top and right edges.
constexpr int kBordoBadge = 10;
// Between the name and the badge.
constexpr int kAriaBadge = 8;

// The empty text means "no badge" to both painters. Quantities are sums of doubles, so the test is
// against a tolerance rather than zero.
QString testoBadge(double quantita) {
    return quantita > kTolleranza ? qta(quantita) : QString();
}

// Measuring and painting both take the font from here; a different one in either would let the
// text outgrow its pill.
QFont fontBadge(const QFont& base) {
    return fontDa(base, Testo::secondario, QFont::Bold);
}

// The pill's width: at least as wide as it is high.
int larghezzaBadge(const QFont& base, const QString& testo) {
    // The 16 leaves 8 pixels on each side of the centred text: an advance of 9 gives 25, raised to
    // 28, while an advance of 20 gives 36. An empty text also answers 28, which ProdottoTile
    // relies on.
    return std::max(kBadge, QFontMetrics(fontBadge(base)).horizontalAdvance(testo) + 16);
}

// The orange pill counting the product in the order; answers its width.
int disegnaBadge(QPainter& p, const QFont& base, const QString& testo, qreal destra, qreal alto) {
    const QFont f = fontBadge(base);
    const int larghezza = larghezzaBadge(base, testo);
    // `destra` is the right edge, so a longer number makes the pill grow to the left.
    const QRectF r(destra - larghezza, alto, larghezza, kBadge);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(colori::kQuantita));
    // The radius is half of kBadge, which makes the ends full half circles; the two must change
    // together.
    p.drawRoundedRect(r, 14, 14);
    p.setFont(f);
    p.setPen(colori::bianco());
    p.drawText(r, Qt::AlignCenter, testo);
    return larghezza;
}

// The white rounded ground with its C.linea border, darker while pressed.
void disegnaFondo(QPainter& p, const QRectF& r, bool premuto) {
    p.setPen(QPen(QColor::fromRgba(C.linea), 1));
    p.setBrush(colori::bianco());
    // Inset by half a pixel so the 1-pixel border stays inside the rectangle; the pressed layer
    // below has no pen and can fill it whole.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRaggio, kRaggio);
    if (premuto) {
        p.setPen(Qt::NoPen);
        p.setBrush(colori::premuto(18));
        p.drawRoundedRect(r, kRaggio, kRaggio);
    }
}

// A press held long enough opens the dish card, and its release adds nothing.
void tieniPremuto(QWidget* bersaglio, std::function<void()> lunga) {
    auto* pressione = new PressioneLunga(bersaglio);
    QObject::connect(pressione, &PressioneLunga::lunga, bersaglio, std::move(lunga));
}

// The grid's last tile: a plus over "Voce libera", grey, on no ground.
class VoceLiberaTile : public QAbstractButton {
public:
    explicit VoceLiberaTile(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Voce libera"));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(QColor::fromRgba(C.linea), 1));
        p.setBrush(isDown() ? colori::premuto(14) : QColor(Qt::transparent));
        p.drawRoundedRect(r, kRaggio, kRaggio);
        const QColor grigio = colori::testoSecondario();
        // Icon and text are stacked around the middle: in a tile 112 high the centre is at 56, the
        // icon takes 28 to 56 and the text 60 to 84.
        disegnaIcona(p, QRectF(r.center().x() - 14, r.center().y() - 28, 28, 28), Icona::add,
                     grigio);
        p.setFont(fontDa(font(), Testo::corpo, QFont::DemiBold));
        p.setPen(grigio);
        p.drawText(QRectF(r.left(), r.center().y() + 4, r.width(), 24), Qt::AlignCenter, text());
    }
};

// "Nessun prodotto." over the whole list area.
QLabel* etichettaVuota(QWidget* parent) {
    QLabel* vuoto = etichetta(QStringLiteral("Nessun prodotto."), Testo::corpo,
                              colori::kTestoSecondario, QFont::Normal, parent);
    vuoto->setObjectName(QStringLiteral("nessun_prodotto"));
    vuoto->setAlignment(Qt::AlignCenter);
    // Hidden explicitly, so showing the parent does not bring it up before an imposta has found an
    // empty list.
    vuoto->hide();
    return vuoto;
}

// Brings the pool of tiles or rows up to the list: one per product, reused
// by position, the rest hidden (not deleted: a finger may be on one).
// Answers how many show.
template <class W>
int riusa(QList<W*>& pool, const AzioniProdotto* azioni, QWidget* tela,
          const std::optional<QList<ProdottoListino>>& prodotti,
          const QHash<qint64, double>& quantita) {
    // A missing list counts as zero, so every widget in the pool gets hidden.
    const qsizetype n = prodotti ? prodotti->size() : 0;
    while (pool.size() < n) pool << new W(azioni, tela);
    // Runs over the whole pool, not just the list: with 10 widgets and 6 products, 0 to 5 are
    // refilled and 6 to 9 hidden, ready for a longer list.
    for (qsizetype i = 0; i < pool.size(); ++i) {
        W* w = pool[i];
        if (i < n) {
            const ProdottoListino& p = prodotti->at(i);
            // A product that is not in the order gets quantity 0. Filling comes before showing, so
            // a widget coming back does not appear with its former product.
            w->imposta(p, quantita.value(p.prodotto.id));
            // isHidden reads the widget's own flag, whereas isVisible would also be false while a
            // parent is hidden. A newly made child counts as hidden and is shown here.
            if (w->isHidden()) w->show();
        } else if (!w->isHidden()) {
            w->hide();
        }
    }
    return static_cast<int>(n);
}

// The scrolling area's common set-up: a transparent canvas moved by finger.
QWidget* preparaArea(QScrollArea* area) {
    area->setFrameShape(QFrame::NoFrame);
    // The canvas keeps the size that disponi gives it; the scroll range follows from that size.
    area->setWidgetResizable(false);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    auto* tela = new QWidget;
    area->setWidget(tela);
    // Must come after setWidget, which turns the canvas's background filling on.
    tela->setAutoFillBackground(false);
    scorrimentoTouch(area);
    return tela;
}

}  // namespace

// ---- ProdottoTile

ProdottoTile::ProdottoTile(const AzioniProdotto* azioni, QWidget* parent)
    : QAbstractButton(parent), _azioni(azioni) {
    setCursor(Qt::PointingHandCursor);
    // A tap leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    // The product is read when the click comes, not when the tile is made, so a reused tile adds
    // what it shows now.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, hence the test before each action.
        if (_azioni->aggiungi) _azioni->aggiungi(_prodotto);
    });
    tieniPremuto(this, [this] {
        if (_azioni->info) _azioni->info(_prodotto);
    });
}

// Does nothing when neither product nor quantity changed, which spares a repaint for each tile an
// order change doesn't concern. The texts are rebuilt only for a different product; a new quantity
// just repaints.
void ProdottoTile::imposta(const ProdottoListino& prodotto, double quantita) {
    if (prodotto == _prodotto && quantita == _quantita) return;
    if (!(prodotto == _prodotto)) {
        _prodotto = prodotto;
        setText(nomeProdotto(prodotto.prodotto));
        setAccessibleName(text());
    }
    _quantita = quantita;
    update();
}

QString ProdottoTile::badge() const {
    return testoBadge(_quantita);
}

void ProdottoTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    disegnaFondo(p, r, isDown());
    // The name keeps clear of the badge, shown or not, so it never jumps.
    const QString quanti = badge();
    // With no badge or a narrow one this is 10 + 28 + 8 = 46 pixels; a badge 36 wide takes 54, and
    // the name wraps in that much less.
    const int libero = kBordoBadge + larghezzaBadge(font(), quanti) + kAriaBadge;
    const QFont nome = fontDa(font(), Testo::corpo, QFont::Bold);
    p.setPen(colori::testo());
    // The height passed sets no limit: the name is held to three lines by the last argument, while
    // the price is anchored to the bottom edge on its own.
    disegnaRighe(p, text(), nome, QRectF(kMargine, kMargine, width() - kMargine - libero, height()),
                 3);
    const QFont prezzo = fontDa(font(), Testo::secondario, QFont::DemiBold);
    p.setFont(prezzo);
    p.setPen(QColor::fromRgba(C.petrolio));
    const int alto = QFontMetrics(prezzo).height();
    p.drawText(QRect(kMargine, height() - kMargine - alto, width() - 2 * kMargine, alto),
               Qt::AlignLeft | Qt::AlignVCenter, testoPrezzo(_prodotto));
    if (!quanti.isEmpty()) {
        disegnaBadge(p, font(), quanti, width() - kBordoBadge, kBordoBadge);
    }
}

// ---- ProdottoRiga

ProdottoRiga::ProdottoRiga(const AzioniProdotto* azioni, QWidget* parent)
    : QWidget(parent), _azioni(azioni) {
    setMinimumHeight(60);
    // "+": filled in the accent with a white plus.
    _piu = new IconaQuadra(
        Icona::add, {},
        [this] {
            // The button always receives a working function and so stays enabled; whether there is
            // an action to run is decided at the tap.
            if (_azioni->aggiungi) _azioni->aggiungi(_prodotto);
        },
        this, [] { return QColor::fromRgba(C.petrolio); }, [] { return colori::bianco(); });
    tieniPremuto(this, [this] {
        if (_azioni->info) _azioni->info(_prodotto);
    });
}

void ProdottoRiga::imposta(const ProdottoListino& prodotto, double quantita) {
    if (prodotto == _prodotto && quantita == _quantita) return;
    if (!(prodotto == _prodotto)) {
        _prodotto = prodotto;
        // This name is also what paintEvent draws, so it has to be set even where nothing reads it
        // aloud.
        setAccessibleName(nomeProdotto(prodotto.prodotto));
        // The button speaks the full description, even when the row shows the short one.
        _piu->setAccessibleName(QStringLiteral("Aggiungi ") + prodotto.prodotto.descrizione);
    }
    _quantita = quantita;
    update();
}

QString ProdottoRiga::badge() const {
    return testoBadge(_quantita);
}

void ProdottoRiga::mousePressEvent(QMouseEvent* event) {
    // Taken, so the long press sees its release; a tap here adds nothing.
    event->accept();
}

// No layout manages the button, so it is placed by hand: in a row 64 high, a 48-pixel button sits
// at y 8. paintEvent measures the badge and the texts from this position.
void ProdottoRiga::resizeEvent(QResizeEvent*) {
    _piu->move(width() - kMargine - _piu->width(), (height() - _piu->height()) / 2);
}

void ProdottoRiga::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    disegnaFondo(p, rect(), false);
    // The free right edge, moved left as things are placed. With the button at x 300 it starts at
    // 290; a badge 28 wide takes 262 to 290 and leaves 252 for the texts. Without a badge the name
    // uses that room too.
    int destra = _piu->x() - 10;
    const QString quanti = badge();
    if (!quanti.isEmpty()) {
        destra -= disegnaBadge(p, font(), quanti, destra, (height() - kBadge) / 2.0) + 10;
    }
    const QFont nome = fontDa(font(), Testo::corpo, QFont::Bold);
    const QFont prezzo = fontDa(font(), Testo::didascalia, QFont::DemiBold);
    const int altoNome = QFontMetrics(nome).height();
    const int altoPrezzo = QFontMetrics(prezzo).height();
    // Centres name, 2-pixel gap and price as one block: in 64 pixels, with heights of 20 and 16,
    // it starts at 13.
    const int y = (height() - altoNome - 2 - altoPrezzo) / 2;
    // Keeps the width from going negative in a very narrow row.
    const int larghezza = std::max(0, destra - kMargine);
    p.setFont(nome);
    p.setPen(colori::testo());
    p.drawText(QRect(kMargine, y, larghezza, altoNome), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(nome).elidedText(accessibleName(), Qt::ElideRight, larghezza));
    p.setFont(prezzo);
    p.setPen(QColor::fromRgba(C.petrolio));
    p.drawText(QRect(kMargine, y + altoNome + 2, larghezza, altoPrezzo),
               Qt::AlignLeft | Qt::AlignVCenter, testoPrezzo(_prodotto));
}

// ---- GrigliaProdotti

GrigliaProdotti::GrigliaProdotti(AzioniProdotto azioni, std::function<void()> voceLibera,
                                 QWidget* parent)
    : QScrollArea(parent), _azioni(std::move(azioni)) {
    setObjectName(QStringLiteral("griglia_prodotti"));
    _tela = preparaArea(this);
    _voceLibera = new VoceLiberaTile(_tela);
    connect(_voceLibera, &QAbstractButton::clicked, this, [voceLibera = std::move(voceLibera)] {
        if (voceLibera) voceLibera();
    });
    _vuoto = etichettaVuota(this);
}

void GrigliaProdotti::imposta(const std::optional<QList<ProdottoListino>>& prodotti,
                              const QHash<qint64, double>& quantita) {
    _mostrate = riusa(_tessere, &_azioni, _tela, prodotti, quantita);
    // True only for a list that is there and empty. While the list is missing, the free item tile
    // stays on show.
    const bool vuota = prodotti && prodotti->isEmpty();
    // Has to be settled before disponi, which counts this tile by its hidden flag.
    _voceLibera->setVisible(!vuota);
    _vuoto->setVisible(vuota);
    disponi();
}

QList<ProdottoTile*> GrigliaProdotti::tiles() const {
    // The pool may be longer than the last list, so its hidden tail is left out.
    return _tessere.mid(0, _mostrate);
}

void GrigliaProdotti::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The notice belongs to the area itself, not to the canvas, so it does not scroll and must
    // follow the size by hand.
    _vuoto->setGeometry(rect());
    disponi();
}

void GrigliaProdotti::disponi() {
    const int larghezza = viewport()->width();
    // Kept fractional, since the width seldom divides by four; rounding happens once per edge
    // below.
    const double cella = (larghezza - 2 * kMargine - (kColonne - 1) * kSpazio) / double(kColonne);
    const int celle = _mostrate + (_voceLibera->isHidden() ? 0 : 1);
    for (int i = 0; i < celle; ++i) {
        QWidget* w = i < _mostrate ? static_cast<QWidget*>(_tessere[i]) : _voceLibera;
        const int colonna = i % kColonne;
        const int x = kMargine + static_cast<int>(std::lround(colonna * (cella + kSpazio)));
        // Both edges are rounded from the exact position, so errors do not add up across the row.
        // With cells of 90.25 and gaps of 10, the starts are 0, 100, 201 and 301 and the ends 90,
        // 191, 291 and 391 past the margin: widths differ by a pixel at most and the gaps stay 10.
        const int fine =
            kMargine + static_cast<int>(std::lround(colonna * (cella + kSpazio) + cella));
        const QRect g(x, kMargine + (i / kColonne) * (kAltezzaTile + kSpazio), fine - x,
                      kAltezzaTile);
        if (w->geometry() != g) w->setGeometry(g);
    }
    // Rounds up: 9 cells give (9 + 3) / 4 = 3 rows, and 0 cells give 0.
    const int righe = (celle + kColonne - 1) / kColonne;
    // With no rows, the max keeps the gap count from becoming -1, and the canvas is just its two
    // margins.
    _tela->resize(larghezza,
                  2 * kMargine + righe * kAltezzaTile + std::max(0, righe - 1) * kSpazio);
}

// ---- ElencoProdotti

ElencoProdotti::ElencoProdotti(AzioniProdotto azioni, QWidget* parent)
    : QScrollArea(parent), _azioni(std::move(azioni)) {
    setObjectName(QStringLiteral("elenco_prodotti"));
    _tela = preparaArea(this);
    _vuoto = etichettaVuota(this);
}

void ElencoProdotti::imposta(const std::optional<QList<ProdottoListino>>& prodotti,
                             const QHash<qint64, double>& quantita) {
    _mostrate = riusa(_righe, &_azioni, _tela, prodotti, quantita);
    // As in the grid, a missing list does not bring up the notice.
    _vuoto->setVisible(prodotti && prodotti->isEmpty());
    disponi();
}

QList<ProdottoRiga*> ElencoProdotti::righe() const {
    return _righe.mid(0, _mostrate);
}

void ElencoProdotti::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    _vuoto->setGeometry(rect());
    disponi();
}

void ElencoProdotti::disponi() {
    const int larghezza = viewport()->width();
    int y = kMargine;
    for (int i = 0; i < _mostrate; ++i) {
        const QRect g(kMargine, y, larghezza - 2 * kMargine, kAltezzaRiga);
        // Setting the geometry only when it differs avoids needless moves and repaints when just
        // quantities changed.
        if (_righe[i]->geometry() != g) _righe[i]->setGeometry(g);
        y += kAltezzaRiga + 8;
    }
    // y has already passed the 8-pixel gap after the last row, so the canvas ends kMargine + 8
    // below it: two rows give 2 * 72 plus two margins.
    _tela->resize(larghezza, y + kMargine);
}

}  // namespace tavolex::ui
