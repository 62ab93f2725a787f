/*
 * Shows a category's products as a scrolling list whose rows vary in height, with widgets for just
 * the rows near the visible part. One function, posti(), computes a row's layout from the product,
 * the width and the font; the list uses it to measure rows that have no widget, and each row uses
 * it to place its labels, so both agree. The list keeps the rows' tops in _cime, finds the visible
 * range there by binary search, and moves row widgets between _attive and _libere. A change of
 * products, margins or width must invalidate or differ from _misurata before disponi() runs.
 */
#include "screens/listino/elenco_prodotti.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "screens/listino/regole_listino.h"
#include "ui/bottone_icona.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/interruttore.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

// The gap between the parts inside a row and also between one row and the next.
constexpr int kSpazio = spazio::normale;

// Sets a label's colour now (its state changed, not the palette).
void tingi(QLabel* etichetta, const QColor& colore) {
    // Inside a button a label would paint in the button's text role.
    etichetta->setForegroundRole(QPalette::WindowText);
    QPalette p = etichetta->palette();
    // Leaves the palette alone when the colour is already right, sparing the label a needless
    // update when rows are reused.
    if (p.color(QPalette::WindowText) == colore) return;
    p.setColor(QPalette::WindowText, colore);
    etichetta->setPalette(p);
}

// The wine glass before a wine's name.
class Bicchiere : public QWidget {
public:
    explicit Bicchiere(QWidget* parent) : QWidget(parent) {
        setFixedSize(22, 22);
        // Lets a tap on the glass reach the row beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        disegnaIcona(p, rect(), Icona::wineBar, QColor::fromRgba(C.petrolio));
    }
};

}  // namespace

// ---- RigaProdotto

namespace {

// Must equal the fixed size set in Bicchiere, since posti() reserves this width for it.
constexpr int kBicchiere = 22;
constexpr int kMargineSinistro = spazio::ridotto;
constexpr int kMargineDestro = spazio::medio;
// Above and below the texts of a row taller than the least.
constexpr int kMargineVerticale = spazio::medio;
// The room between the name and the details line.
constexpr int kTraRighe = spazio::fine;

// This font and the two below are used both for measuring in posti() and for the labels; changing
// one in a single place would cut or misplace the text.
QFont fontNome(const QFont& base) {
    return fontDa(base, Testo::evidenza, QFont::Bold);
}
QFont fontPrezzoSotto(const QFont& base) {
    return fontDa(base, Testo::secondario, QFont::Bold);
}
QFont fontDettagli(const QFont& base) {
    return fontDa(base, Testo::didascalia);
}

// Measured and shown through the same function, so the width reserved for the price fits the text
// displayed.
QString testoPrezzo(const Prodotto& p) {
    return euro(p.prezzoCent) + QStringLiteral(" €");
}

// The height of the text wrapped at that width, as a wrapped label shows it.
int altoACapo(const QFont& font, const QString& testo, int larghezza) {
    // No text takes no height, so posti() can leave out the details line and the gap above it.
    if (testo.isEmpty()) return 0;
    // The great height leaves the number of lines unbounded, and the width is at least 1 because a
    // very narrow row can have a column of 0.
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, std::max(1, larghezza), 100000), Qt::TextWordWrap, testo)
        .height();
}

// A widget's rectangle of that size, centred on the row's height.
QRect centrato(int x, int larghezza, int alto, int altezzaRiga) {
    // A 22 px glass in a 68 px row gets y = (68 - 22) / 2 = 23.
    return {x, (altezzaRiga - alto) / 2, larghezza, alto};
}

}  // namespace

// The result of one layout pass, in the row's own coordinates. altezza() takes the height from it
// and disponi() applies the rest.
struct RigaProdotto::Posti {
    int altezza = kAltezza;
    QRect stella;
    QRect bicchiere;
    QRect descrizione;
    QRect dettagli;
    // The details line as it shows, broken only between whole parts.
    QString testoDettagli;
    // The price beside the switch, or under the name on a narrow row.
    QRect prezzo;
    // Also tells disponi() which of the two price labels receives the prezzo rectangle.
    bool prezzoSotto = false;
    QRect interruttore;
};

// Works inwards from both edges to find the texts' column, then wraps the texts in it to get the
// row's height, and lastly centres everything on that height. It touches no widget, so it can
// measure products that have no row.
RigaProdotto::Posti RigaProdotto::posti(const ProdottoScheda& scheda, int larghezza,
                                        const QFont& base) {
    Posti p;
    p.prezzoSotto = larghezza < kStretta;
    const QString prezzo = testoPrezzo(scheda.prodotto);

    // Across: star, glass, the texts' column, price, switch.
    int sinistra = kMargineSinistro + kBersaglioMinimo + kSpazio;
    // Taken before the column shifts, so a product that is not a wine starts its name exactly
    // where the glass would be.
    const int xBicchiere = sinistra;
    if (scheda.vino) sinistra += kBicchiere + kSpazio;
    const int xInterruttore = larghezza - kMargineDestro - Interruttore::kLarghezza;
    int destra = xInterruttore - kSpazio;
    int larghezzaPrezzo = 0;
    if (!p.prezzoSotto) {
        // Measured in the name's font, which the wide row's price label shares; the 4 px are
        // slack.
        larghezzaPrezzo = QFontMetrics(fontNome(base)).horizontalAdvance(prezzo) + 4;
        destra -= larghezzaPrezzo + kSpazio;
    }
    // On a very narrow row the right edge can fall left of the start; the column is then 0, not
    // negative.
    const int colonna = std::max(0, destra - sinistra);

    // Down the column: the name, then the details (after the price on a
    // narrow row), each whole.
    const int altoNome = altoACapo(fontNome(base), scheda.prodotto.descrizione, colonna);
    int xDettagli = sinistra;
    int altoSotto = 0;
    int altoPrezzoSotto = 0;
    if (p.prezzoSotto) {
        const QFontMetrics fm(fontPrezzoSotto(base));
        altoPrezzoSotto = fm.height();
        xDettagli += fm.horizontalAdvance(prezzo) + kSpazio;
        altoSotto = altoPrezzoSotto;
    }
    // On a wide row this is the whole column, as xDettagli is still sinistra; on a narrow one it
    // is what the price and a gap leave.
    const int larghezzaDettagli = std::max(0, sinistra + colonna - xDettagli);
    p.testoDettagli = righeTraParti(listino::partiProdotto(scheda), listino::kTraParti,
                                    fontDettagli(base), larghezzaDettagli);
    // Measured on the text as already broken and at the same width, so the height matches what the
    // label will show.
    const int altoDettagli = altoACapo(fontDettagli(base), p.testoDettagli, larghezzaDettagli);
    // On a narrow row the price and the details share the second line, and the taller of the two
    // sets its height.
    altoSotto = std::max(altoSotto, altoDettagli);
    // The gap counts only when something stands below the name: a wide row without details is as
    // high as its name alone, before margins.
    const int altoTesti = altoNome + (altoSotto > 0 ? kTraRighe + altoSotto : 0);
    p.altezza = std::max(kAltezza, altoTesti + 2 * kMargineVerticale);

    // Texts 40 px high in a 68 px row start at 14, with equal room above and below.
    const int yNome = (p.altezza - altoTesti) / 2;
    p.descrizione = QRect(sinistra, yNome, colonna, altoNome);
    const int ySotto = yNome + altoNome + kTraRighe;
    p.dettagli = QRect(xDettagli, ySotto, larghezzaDettagli, altoDettagli);
    p.stella = centrato(kMargineSinistro, kBersaglioMinimo, kBersaglioMinimo, p.altezza);
    p.bicchiere = centrato(xBicchiere, kBicchiere, kBicchiere, p.altezza);
    p.interruttore = centrato(xInterruttore, Interruttore::kLarghezza, kBersaglioMinimo, p.altezza);
    // Under the name, the width works out to the price's own advance. Beside the switch, the
    // rectangle spans the row's full height and the label centres the text vertically.
    p.prezzo = p.prezzoSotto
                   ? QRect(sinistra, ySotto, xDettagli - kSpazio - sinistra, altoPrezzoSotto)
                   : QRect(destra + kSpazio, 0, larghezzaPrezzo, p.altezza);
    return p;
}

// Runs the full layout and keeps the height, so the list's measure cannot drift from what the row
// does.
int RigaProdotto::altezza(const ProdottoScheda& scheda, int larghezza, const QFont& base) {
    return posti(scheda, larghezza, base).altezza;
}

RigaProdotto::RigaProdotto(std::shared_ptr<const AzioniRigaListino> azioni, QWidget* parent)
    : QAbstractButton(parent),
      _azioni(std::move(azioni)),
      _stella(new BottoneIcona(
          Icona::starBorder, QStringLiteral("Metti nei preferiti"),
          [this] {
              // Read from _scheda whenever the colour is asked for, so the star follows the row's
              // current product without being given a new function.
              return QColor::fromRgba(_scheda.prodotto.preferito == 1 ? colori::kPreferito
                                                                      : colori::kPreferitoSpento);
          },
          this)),
      _bicchiere(new Bicchiere(this)),
      _descrizione(new QLabel(this)),
      _dettagli(new QLabel(this)),
      _prezzo(new QLabel(this)),
      _prezzoSotto(new QLabel(this)),
      _interruttore(new Interruttore(this)) {
    setObjectName(QStringLiteral("riga_prodotto"));
    setCursor(Qt::PointingHandCursor);

    const QFont base = font();
    _descrizione->setFont(fontNome(base));
    _prezzo->setFont(fontNome(base));
    _prezzo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _prezzoSotto->setFont(fontPrezzoSotto(base));
    _prezzoSotto->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _dettagli->setFont(fontDettagli(base));
    tingi(_dettagli, colori::testoSecondario());
    // Placed by posti(), which measures them wrapped as these labels wrap.
    for (QLabel* l : {_descrizione, _dettagli}) {
        aCapo(l);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    for (QWidget* w : {static_cast<QWidget*>(_descrizione), static_cast<QWidget*>(_dettagli),
                       static_cast<QWidget*>(_prezzo), static_cast<QWidget*>(_prezzoSotto)}) {
        // The texts cover much of the row; letting taps through makes them count as taps on the
        // row.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    _interruttore->setAccessibleName(QStringLiteral("Attivo"));

    // Star and switch write through the screen; the row shows what the
    // watched list then delivers. A tap on either never reaches the row.
    connect(_stella, &QAbstractButton::clicked, this, [this] {
        // A row that has not been given a product reports nothing, and an action left empty is
        // skipped.
        if (!_vuota && _azioni->preferito) _azioni->preferito(_scheda);
    });
    connect(_interruttore, &QAbstractButton::clicked, this, [this] {
        if (!_vuota && _azioni->attivo) _azioni->attivo(_scheda);
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!_vuota && _azioni->tocca) _azioni->tocca(_scheda);
    });
}

void RigaProdotto::imposta(const ProdottoScheda& scheda) {
    // The _vuota check matters for the first product: it could equal the default _scheda, and the
    // row would then stay unfilled.
    if (!_vuota && scheda == _scheda) return;
    _vuota = false;
    _scheda = scheda;
    const Prodotto& p = scheda.prodotto;
    const bool attivo = p.attivo == 1;
    const bool preferito = p.preferito == 1;
    _stella->setIcona(
        preferito ? Icona::star : Icona::starBorder,
        preferito ? QStringLiteral("Togli dai preferiti") : QStringLiteral("Metti nei preferiti"));
    _bicchiere->setVisible(scheda.vino.has_value());
    _descrizione->setText(p.descrizione);
    tingi(_descrizione, attivo ? colori::testo() : colori::testoSecondario());
    // Announced, and found, as one line; broken where it shows by disponi().
    _dettagli->setAccessibleName(listino::rigaProdotto(scheda));
    _prezzo->setText(testoPrezzo(p));
    // Both price labels hold the same text at all times; disponi() shows one or the other by
    // width.
    _prezzoSotto->setText(_prezzo->text());
    const QColor colorePrezzo = attivo ? QColor::fromRgba(C.petrolio) : colori::testoSecondario();
    tingi(_prezzo, colorePrezzo);
    tingi(_prezzoSotto, colorePrezzo);
    // Emits no clicked signal, so filling a row does not call the attivo action.
    _interruttore->setChecked(attivo);
    setAccessibleName(p.descrizione);
    // Needed even at an unchanged size, because new texts wrap differently and a glass may have
    // come or gone.
    disponi();
}

void RigaProdotto::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    disponi();
}

// Applies posti() for the current product, width and font. The details text is set here and not in
// imposta() because its line breaks depend on the width.
void RigaProdotto::disponi() {
    const Posti p = posti(_scheda, width(), font());
    _stella->setGeometry(p.stella);
    _bicchiere->setGeometry(p.bicchiere);
    _descrizione->setGeometry(p.descrizione);
    _dettagli->setText(p.testoDettagli);
    _dettagli->setGeometry(p.dettagli);
    _dettagli->setVisible(!p.testoDettagli.isEmpty());
    _prezzo->setVisible(!p.prezzoSotto);
    _prezzoSotto->setVisible(p.prezzoSotto);
    (p.prezzoSotto ? _prezzoSotto : _prezzo)->setGeometry(p.prezzo);
    _interruttore->setGeometry(p.interruttore);
}

QString RigaProdotto::descrizione() const {
    return _descrizione->text();
}

QString RigaProdotto::dettagli() const {
    // isVisibleTo asks whether the label would show if the row did, so the answer holds for a
    // hidden row too. The accessible name is the line without the breaks added for display.
    return _dettagli->isVisibleTo(this) ? _dettagli->accessibleName() : QString();
}

QString RigaProdotto::prezzo() const {
    // Right on a narrow row as well, since the hidden label carries the same text.
    return _prezzo->text();
}

bool RigaProdotto::calice() const {
    return _bicchiere->isVisibleTo(this);
}

void RigaProdotto::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = rect();
    disegnaRiquadro(p, r, 14, colori::bianco(), QColor::fromRgba(C.linea));
    // Painted over the normal background, so the pressed look lasts as long as the button is down.
    if (isDown()) disegnaRiquadro(p, r, 14, colori::premuto());
}

// ---- ElencoListino

ElencoListino::ElencoListino(AzioniRigaListino azioni, QWidget* parent)
    : QScrollArea(parent),
      _azioni(std::make_shared<const AzioniRigaListino>(std::move(azioni))),
      _tela(new QWidget),
      _vuoto(etichetta({}, Testo::corpo, colori::kTestoSecondario, QFont::Normal, this)) {
    setObjectName(QStringLiteral("elenco_prodotti"));
    listaAMano(this, _tela);
    _vuoto->setObjectName(QStringLiteral("prodotti_vuoto"));
    _vuoto->setAlignment(Qt::AlignCenter);
    aCapo(_vuoto);
    _vuoto->hide();
    // Each scroll step rearranges the rows; the heights are not measured again, as the width is
    // unchanged.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { disponi(); });
}

void ElencoListino::setMargini(const QMargins& margini) {
    _margini = margini;
    // The tops start from the upper margin, so they can be out of date even when the rows' width
    // stays the same.
    _misurata = -1;
    disponi();
}

void ElencoListino::svuota() {
    // The rows stay where they are, out of sight: the next list, often the
    // same products again, finds them ready.
    _prodotti.clear();
    // The tops still describe the old products; this makes the next disponi() rebuild them.
    _misurata = -1;
    _vuoto->hide();
    _tela->hide();
}

// Rows already active are refilled by index, so a changed product updates its widget in place.
// Those past the new end are retired first, which keeps the index within the new list.
void ElencoListino::imposta(const QList<ProdottoScheda>& prodotti, const QString& testoVuoto) {
    _prodotti = prodotti;
    const int n = static_cast<int>(_prodotti.size());
    // Rows past the new end wait; the others show their index's product.
    for (auto it = _attive.begin(); it != _attive.end();) {
        if (it.key() >= n) {
            it.value()->hide();
            _libere.append(it.value());
            it = _attive.erase(it);
        } else {
            it.value()->imposta(_prodotti.at(it.key()));
            ++it;
        }
    }
    _vuoto->setText(testoVuoto);
    _vuoto->setVisible(n == 0 && !testoVuoto.isEmpty());
    _tela->show();
    // Other products can need other heights at the same width, so the tops must be rebuilt before
    // rows are placed.
    _misurata = -1;
    disponi();
}

QList<RigaProdotto*> ElencoListino::righe() const {
    // After svuota() the active rows are kept for reuse though out of sight, so they must not be
    // reported.
    if (_tela->isHidden()) return {};
    // Hash keys come in no particular order; sorting the indexes gives top to bottom. The spare
    // rows prepared beyond the visible part are included.
    QList<int> indici = _attive.keys();
    std::sort(indici.begin(), indici.end());
    QList<RigaProdotto*> out;
    for (int i : indici) out.append(_attive.value(i));
    return out;
}

QString ElencoListino::testoVuoto() const {
    return _vuoto->isVisibleTo(this) ? _vuoto->text() : QString();
}

void ElencoListino::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    disponi();
}

void ElencoListino::misura(int larghezzaRiga) {
    // Makes repeated calls cheap: disponi() runs at every scroll step, while measuring goes
    // through the texts of all products.
    if (larghezzaRiga == _misurata) return;
    _misurata = larghezzaRiga;
    _cime.clear();
    _cime.reserve(_prodotti.size() + 1);
    int y = _margini.top();
    for (const ProdottoScheda& p : std::as_const(_prodotti)) {
        _cime.append(y);
        y += RigaProdotto::altezza(p, larghezzaRiga, font()) + kSpazio;
    }
    // The closing entry lets row i take its height from entry i + 1, the last row included. With a
    // top margin of 16, a gap of 8 and two rows of 68, the tops are 16, 92 and 168.
    _cime.append(y);
}

// Measures if needed, sizes the canvas, then retires rows out of range and fills the range. With
// no products ultimo is -1, so every active row is retired and none is created.
void ElencoListino::disponi() {
    const int n = static_cast<int>(_prodotti.size());
    const int larghezza = viewport()->width();
    const int larghezzaRiga = std::max(0, larghezza - _margini.left() - _margini.right());
    misura(larghezzaRiga);
    // The closing entry includes a gap after the last row, which is taken off before the bottom
    // margin is added.
    const int alta = n == 0 ? 0 : _cime.last() - kSpazio + _margini.bottom();
    // Done before the scroll position is read, because a shorter canvas can make the scroll bar
    // pull its value back.
    _tela->resize(larghezza, std::max(alta, viewport()->height()));
    _vuoto->setGeometry(viewport()->geometry().adjusted(24, 0, -24, 0));

    // The rows in sight, and two more each side so a scroll step finds them ready.
    const int cima = verticalScrollBar()->value();
    const int fondo = cima + viewport()->height();
    const auto inizio = _cime.cbegin();
    // Leaves the closing entry out of the search, since it is not a row.
    const auto fine = inizio + n;
    // The last row starting at or above the top edge. With tops 16, 92, 168, 244, 320, 396 and a
    // view from 100 to 300, this is 1 and the next line gives 4, the first row starting at or
    // below the bottom edge; rows 0 to 5 are then kept.
    const int primoInVista = static_cast<int>(std::upper_bound(inizio, fine, cima) - inizio) - 1;
    const int dopoInVista = static_cast<int>(std::lower_bound(inizio, fine, fondo) - inizio);
    const int primo = std::max(0, primoInVista - 2);
    // dopoInVista is itself already out of sight, so adding 1 yields two spare rows below.
    const int ultimo = std::min(n - 1, dopoInVista + 1);
    // Retiring comes before filling, so the widgets freed here can be reused by the loop below.
    for (auto it = _attive.begin(); it != _attive.end();) {
        if (it.key() < primo || it.key() > ultimo) {
            it.value()->hide();
            _libere.append(it.value());
            it = _attive.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = primo; i <= ultimo; ++i) {
        RigaProdotto* riga = _attive.value(i);
        if (riga == nullptr) {
            // A new widget is created only when none is waiting, and the canvas owns it; rows are
            // hidden and kept, not deleted.
            riga = _libere.isEmpty() ? new RigaProdotto(_azioni, _tela) : _libere.takeLast();
            riga->imposta(_prodotti.at(i));
            _attive.insert(i, riga);
        }
        // The next top less the gap and this row's own top gives back the height that misura()
        // obtained from posti().
        riga->setGeometry(_margini.left(), _cime.at(i), larghezzaRiga,
                          _cime.at(i + 1) - kSpazio - _cime.at(i));
        riga->show();
    }
}

}  // namespace tavolex::ui
