/*
 * Builds the lines of a bill with the steppers that choose from them, the buttons that divide or
 * discount it, and the two dialogs behind a share and a discount. Data goes down through the
 * imposta calls: ListaVoci keeps one RigaLista for each line key and hands it its VoceLista, and
 * the row skips the work when nothing changed. Taps go up through callbacks carrying the quantity
 * wanted; the rows do not change their own choice, so a tap shows only once a new list is set. A
 * long first list is made in two steps, the second after the first paint. The dialogs answer
 * through a future.
 */
#include "screens/conto/divisione.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "screens/conto/pezzi_conto.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "util/euro.h"

namespace tavolex::ui::conto {

namespace {

constexpr int kLatoPasso = 44;
// The quantity's width on a read-only line, where the text shrinks to fit; the next constant is
// its width between two steppers, where it keeps its size.
constexpr int kColonnaQuantita = 44;
constexpr int kColonnaScelta = 58;
constexpr int kAltezzaDivisione = 52;
constexpr int kLarghezzaQuota = 440;
// The smallest a long read-only quantity shrinks to.
constexpr Testo kQuantitaMinima{9};
// More lines than the tallest list shows at once (a read-only line is about
// 40 high, one with steppers 64).
constexpr qsizetype kRigheInVista = 32;

// The amount's colour: a gift's mark in green, or in grey while a split
// leaves it out; the covers in grey.
QColor coloreImporto(const VoceLista& voce) {
    // Being a gift is tested first, so the grey flag has no effect on a gift. With steppers, a
    // gift is grey until chosen and then green; on a read-only line it is green whether chosen or
    // not.
    if (voce.omaggio) {
        return voce.passi && !voce.scelta ? colori::testoSecondario() : colori::successo();
    }
    return voce.grigio ? colori::testoSecondario() : colori::testo();
}

}  // namespace

// ---- Passo

Passo::Passo(Icona icona, const QString& etichetta, QWidget* parent)
    : QAbstractButton(parent), _icona(icona) {
    setAccessibleName(etichetta);
    setToolTip(etichetta);
    setFixedSize(kLatoPasso, kLatoPasso);
    setCursor(Qt::PointingHandCursor);
    // Without a focus policy that takes clicks, a tap on a stepper leaves the keyboard focus where
    // it was.
    setFocusPolicy(Qt::NoFocus);
}

void Passo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool attivo = isEnabled();
    disegnaRiquadro(p, QRectF(rect()), 10, QColor::fromRgba(attivo ? C.linea : C.fondoScuro));
    // The pressed shade goes over the base and under the icon, so the drawing order matters.
    if (isDown()) disegnaRiquadro(p, QRectF(rect()), 10, colori::premuto(30));
    QColor icona = colori::testo();
    if (!attivo) icona.setAlphaF(0.3f);
    // The inset is fixed: 11 on each side of the 44 square leaves a 22 square for the icon, so
    // another button size changes the icon's size too.
    disegnaIcona(p, QRectF(rect()).adjusted(11, 11, -11, -11), _icona, icona);
}

// ---- RigaLista

RigaLista::RigaLista(std::function<void(const VoceLista&, double)> scegli, QWidget* parent)
    : QWidget(parent),
      _scegli(std::move(scegli)),
      _riga(new QHBoxLayout(this)),
      _quantita(etichetta({}, Testo::corpo, QFont::DemiBold)),
      _descrizione(etichetta({}, Testo::corpo, QFont::DemiBold)),
      _figli(etichetta({}, Testo::piccolo, colori::kDaPagare)),
      _importo(etichetta({}, Testo::corpo, QFont::DemiBold)) {
    setObjectName(QStringLiteral("riga_lista"));
    setAttribute(Qt::WA_Hover, false);
    // The bottom margin keeps the divider clear.
    _riga->setContentsMargins(
        QMargins(spazio::largo, spazio::comodo, spazio::largo, spazio::comodo + kDivisore));
    _riga->setSpacing(spazio::normale);
    _quantita->setObjectName(QStringLiteral("quantita"));
    _quantita->setAlignment(Qt::AlignCenter);
    _riga->addWidget(_quantita, 0, Qt::AlignVCenter);
    auto* testi = new QVBoxLayout;
    testi->setSpacing(spazio::fine);
    _descrizione->setObjectName(QStringLiteral("descrizione"));
    _descrizione->setWordWrap(true);
    _figli->setObjectName(QStringLiteral("figli"));
    _figli->setWordWrap(true);
    testi->addWidget(_descrizione);
    testi->addWidget(_figli);
    _riga->addLayout(testi, 1);
    _importo->setObjectName(QStringLiteral("importo_riga"));
    _riga->addWidget(_importo, 0, Qt::AlignVCenter | Qt::AlignRight);
    // The functions read _voce when they are called, not now, so they give the colour of whatever
    // line the row holds by then.
    colora(_importo, [this] { return coloreImporto(_voce); });
    colora(_descrizione, [this] { return _voce.grigio ? colori::testoSecondario() : colori::testo(); });
}

// Makes both steppers if the row has none yet, so the result is never null. On a read-only line
// they are made but stay hidden, because _impostaPassi takes their visibility from the line.
Passo* RigaLista::meno() {
    if (_creaPassi()) _impostaPassi(true);
    return _meno;
}

Passo* RigaLista::piu() {
    if (_creaPassi()) _impostaPassi(true);
    return _piu;
}

// Makes the pair on first need, so a row that stays read-only does without two buttons. Answers
// true only on the call that made them, which tells the caller that they still lack names and
// visibility.
bool RigaLista::_creaPassi() {
    if (_meno != nullptr) return false;
    _meno = new Passo(Icona::remove, {}, this);
    _piu = new Passo(Icona::add, {}, this);
    // Either side of the quantity.
    _riga->insertWidget(0, _meno, 0, Qt::AlignVCenter);
    // The first insertion has moved the quantity to position 1, so position 2 is just after it:
    // minus, quantity, plus, texts, amount.
    _riga->insertWidget(2, _piu, 0, Qt::AlignVCenter);
    // The line's value is the quantity to reach, not a step: with 3 chosen, a line whose meno
    // holds 2 asks for 2. It is read at the tap, so one connection serves every line the row will
    // show.
    connect(_meno, &QAbstractButton::clicked, this, [this] {
        if (_voce.meno && _scegli) _scegli(_voce, *_voce.meno);
    });
    connect(_piu, &QAbstractButton::clicked, this, [this] {
        if (_voce.piu && _scegli) _scegli(_voce, *_voce.piu);
    });
    return true;
}

// Names and visibility depend only on the kind of line and are redone when that changes; whether
// each button is enabled depends on the quantity and is redone each time. Reads _voce, so the new
// line must be stored first.
void RigaLista::_impostaPassi(bool cambiaTipo) {
    if (_meno == nullptr) return;
    if (cambiaTipo) {
        const bool coperti = !_voce.riga;
        _meno->setAccessibleName(coperti ? QStringLiteral("Un coperto in meno")
                                         : QStringLiteral("Togli uno"));
        _piu->setAccessibleName(coperti ? QStringLiteral("Un coperto in più")
                                        : QStringLiteral("Aggiungi uno"));
        _meno->setToolTip(_meno->accessibleName());
        _piu->setToolTip(_piu->accessibleName());
        _meno->setVisible(_voce.passi);
        _piu->setVisible(_voce.passi);
    }
    // No target in a direction means the quantity cannot go further that way, and that button is
    // disabled.
    _meno->setEnabled(_voce.meno.has_value());
    _piu->setEnabled(_voce.piu.has_value());
}

void RigaLista::imposta(const VoceLista& voce) {
    // The flag matters on the first call: a line equal to the empty _voce would otherwise be
    // skipped and the row left without its widths, cursor and colours.
    if (_impostata && voce == _voce) return;
    // Must be worked out before _voce is overwritten. The last comparison catches what the others
    // miss: a gift with steppers going from not chosen to chosen keeps the same passi, riga,
    // omaggio and grigio, yet its amount turns from grey to green.
    const bool cambiaTipo = !_impostata || voce.passi != _voce.passi ||
                            voce.riga.has_value() != _voce.riga.has_value() ||
                            voce.omaggio != _voce.omaggio || voce.grigio != _voce.grigio ||
                            coloreImporto(voce) != coloreImporto(_voce);
    _voce = voce;
    _impostata = true;
    if (cambiaTipo) {
        _quantita->setFixedWidth(voce.passi ? kColonnaScelta : kColonnaQuantita);
        // Only the covers line, which has no riga, can lose its quantity, and only when it has no
        // steppers.
        _quantita->setVisible(voce.passi || voce.riga);
        // The hand shows just where a tap on the row itself counts, under the same condition as in
        // mousePressEvent.
        setCursor(voce.passi && voce.riga ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The colours follow the kind of line.
        for (QLabel* l : {_importo, _descrizione}) {
            // These are the same choices as in the functions given to colora in the constructor,
            // so a change to one needs the other.
            QPalette tavolozza = l->palette();
            tavolozza.setColor(QPalette::WindowText,
                               l == _importo
                                   ? coloreImporto(voce)
                                   : (voce.grigio ? colori::testoSecondario() : colori::testo()));
            l->setPalette(tavolozza);
        }
    }
    const bool creati = voce.passi && _creaPassi();
    _impostaPassi(cambiaTipo || creati);
    _quantita->setText(voce.quantita);
    _quantita->setAccessibleName(voce.quantita);
    // Read-only, a long quantity shrinks to its column.
    QFont f = _quantita->font();
    // Restarts from the full size each time, so a row whose quantity gets shorter grows back. The
    // loop then takes off one pixel at a time until the text fits 44 or the size reaches 9; at 9
    // it stops even if the text is still too wide.
    f.setPixelSize(Testo::corpo.px);
    while (!voce.passi && f.pixelSize() > kQuantitaMinima.px &&
           QFontMetrics(f).horizontalAdvance(voce.quantita) > kColonnaQuantita) {
        f.setPixelSize(f.pixelSize() - 1);
    }
    _quantita->setFont(f);
    _descrizione->setText(voce.descrizione);
    _figli->setText(voce.figli.join(u'\n'));
    _figli->setVisible(!voce.figli.isEmpty());
    _importo->setText(voce.importo);
    // The chosen background is painted by the row itself and not by a label, so the row asks for
    // its own repaint.
    update();
}

void RigaLista::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (_voce.scelta) p.fillRect(rect(), QColor::fromRgba(C.petrolioVelo));
    p.fillRect(QRect(0, height() - kDivisore, width(), kDivisore), QColor::fromRgba(C.linea));
}

// Only rows of the order with steppers react as a whole; the covers line changes through its
// steppers alone. A press on an enabled stepper goes to that button and does not reach this
// handler.
void RigaLista::mousePressEvent(QMouseEvent* event) {
    _premuta = event->button() == Qt::LeftButton && _voce.passi && _voce.riga;
    if (_premuta) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void RigaLista::mouseReleaseEvent(QMouseEvent* event) {
    // A tap outside the steppers: all of the row, or nothing when all is chosen.
    if (_premuta && rect().contains(event->position().toPoint())) {
        // Cleared before the callback, which may set a new list and so update or remove this very
        // row. A release outside the row falls through below and chooses nothing.
        _premuta = false;
        event->accept();
        if (_scegli) _scegli(_voce, _voce.tocco);
        return;
    }
    _premuta = false;
    QWidget::mouseReleaseEvent(event);
}

// ---- ListaVoci

ListaVoci::ListaVoci(std::function<void(const RigaComanda&, double)> scegli,
                     std::function<void(qint64)> scegliCoperti, QWidget* parent)
    : QWidget(parent),
      _scegli(std::move(scegli)),
      _scegliCoperti(std::move(scegliCoperti)),
      _colonna(new QVBoxLayout(this)),
      _vuota(etichetta(QStringLiteral("Tutto pagato."), Testo::corpo, colori::kTestoSecondario)) {
    setObjectName(QStringLiteral("lista_voci"));
    _colonna->setContentsMargins(0, 0, 0, 0);
    _colonna->setSpacing(0);
    _vuota->setContentsMargins(margini::uguali(spazio::largo));
    // The message is a child from the start but enters the layout only when the list is empty, so
    // it needs its parent set by hand.
    _vuota->setParent(this);
    _vuota->hide();
    _colonna->addStretch(1);
}

// The first list, or one that follows an empty list, may be cut short; once all rows exist, a new
// list is applied whole, since most rows can be reused.
void ListaVoci::imposta(const QList<VoceLista>& voci) {
    // While the first list is still being made, a newer one is made the same way.
    _imposta(voci, !_righe.isEmpty() && !_resto);
}

void ListaVoci::_imposta(const QList<VoceLista>& tutte, bool intera) {
    // A newer list replaces the one still waiting. A completion already queued then finds either
    // nothing to do or the newer list.
    _resto.reset();
    QList<VoceLista> voci = tutte;
    if (!intera && voci.size() > kRigheInVista) {
        // Holds the whole list, not only what is left over: with 50 lines, _resto has 50 and voci
        // keeps the first 32.
        _resto = tutte;
        voci.resize(kRigheInVista);
    }
    QList<qint64> ordine;
    ordine.reserve(voci.size());
    // The covers line has no id and takes key 0. Keys must differ within a list, because two lines
    // with the same key would share one row, showing the later of the two.
    for (const VoceLista& v : voci) ordine << (v.riga ? v.riga->id : 0);

    // Lines that went are deleted later: the tap that removed one may come from it.
    for (auto it = _righe.begin(); it != _righe.end();) {
        if (!ordine.contains(it.key())) {
            it.value()->hide();
            // The row leaves the map now but stays in the layout until it is rebuilt below, which
            // is sure to happen because the order has changed; hiding it takes it off the screen
            // meanwhile.
            it.value()->deleteLater();
            it = _righe.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < voci.size(); ++i) {
        // Looking up a missing key inserts a null pointer, and the reference lets the new row be
        // stored straight into the map. Rows whose key was there before are kept and only updated.
        RigaLista*& riga = _righe[ordine[i]];
        if (riga == nullptr) {
            riga = new RigaLista(
                [this](const VoceLista& v, double quanto) {
                    if (v.riga) {
                        if (_scegli) _scegli(*v.riga, quanto);
                    } else if (_scegliCoperti) {
                        // The row's callback carries a double for both kinds of line; covers are
                        // counted in whole numbers.
                        _scegliCoperti(static_cast<qint64>(quanto));
                    }
                },
                this);
        }
        riga->imposta(voci[i]);
    }
    // The lines still to make keep their room, at the height of those made:
    // the list's extent, and so the room of its scroll bar, is known at its
    // first paint, and nothing in it moves when they arrive.
    int riserva = 0;
    if (_resto && !voci.isEmpty()) {
        int fatte = 0;
        for (const qint64 id : ordine) fatte += _righe.value(id)->sizeHint().height();
        // The average height of the rows made, times the rows missing. With 50 lines and 32 rows
        // of 64, fatte is 2048 and the reserve is 2048 * 18 / 32 = 1152, that is 18 rows of 64.
        // Multiplying first avoids rounding the average.
        riserva = static_cast<int>(fatte * (_resto->size() - voci.size()) / voci.size());
    }
    // The layout is rebuilt only when the order or the reserve changes, so choosing a quantity
    // leaves it alone. _disposta forces the first pass: an empty first list equals the initial
    // order, and its message would not appear otherwise. Deleting a layout item does not delete
    // its widget, so the rows survive the rebuild.
    if (!_disposta || ordine != _ordine || riserva != _riserva) {
        _disposta = true;
        _ordine = ordine;
        _riserva = riserva;
        while (QLayoutItem* item = _colonna->takeAt(0)) delete item;
        for (qint64 id : _ordine) {
            RigaLista* riga = _righe.value(id);
            _colonna->addWidget(riga);
            // A line made while the list is off screen shows with it, laid out once.
            if (riga->isHidden()) riga->show();
        }
        if (_ordine.isEmpty()) _colonna->addWidget(_vuota);
        if (_riserva > 0) _colonna->addSpacing(_riserva);
        _colonna->addStretch(1);
        _vuota->setVisible(_ordine.isEmpty());
    }
}

bool ListaVoci::event(QEvent* event) {
    // After this paint, not before it: a queued call runs in a later pass.
    if (event->type() == QEvent::Paint && _resto && !_completamentoChiesto) {
        // Several paints may come before the queued call runs; the flag lets only the first of
        // them ask for it.
        _completamentoChiesto = true;
        QMetaObject::invokeMethod(this, &ListaVoci::_completa, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

// Makes the rows that the first pass left out. Runs from the queued call or earlier from righe(),
// so it may find nothing left to do.
void ListaVoci::_completa() {
    _completamentoChiesto = false;
    if (!_resto) return;
    // Moved out into a local list because _imposta clears _resto at once, and a reference into it
    // would not survive that. The rows already made keep their keys and receive equal lines, so
    // they return early.
    const QList<VoceLista> voci = *std::exchange(_resto, std::nullopt);
    // The rest is made off screen and shown in one go, so the list is laid
    // out once rather than again for every line it gains.
    const bool mostrata = isVisible();
    if (mostrata) hide();
    _imposta(voci, true);
    if (mostrata) show();
}

// Completes the list first, so the answer covers all the lines in display order and not just those
// made for the first paint.
QList<RigaLista*> ListaVoci::righe() {
    _completa();
    QList<RigaLista*> elenco;
    for (qint64 id : _ordine) elenco << _righe.value(id);
    return elenco;
}

// ---- PulsantiDivisione

PulsantiDivisione::PulsantiDivisione(std::function<void()> split, std::function<void()> quota,
                                     std::function<void()> sconto, QWidget* parent)
    : QWidget(parent),
      _split(new BottoneBordo(QStringLiteral("Split conto"), std::move(split), kAltezzaDivisione)),
      _quota(new BottoneBordo(QStringLiteral("Quota conto"), std::move(quota), kAltezzaDivisione)),
      _sconto(new BottoneBordo(QStringLiteral("Sconto"), std::move(sconto), kAltezzaDivisione)) {
    setObjectName(QStringLiteral("pulsanti_divisione"));
    _split->setObjectName(QStringLiteral("split"));
    _quota->setObjectName(QStringLiteral("quota"));
    _sconto->setObjectName(QStringLiteral("sconto"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::comodo);
    auto* riga = new QHBoxLayout;
    riga->setSpacing(spazio::comodo);
    // With the width hint ignored and equal stretch, the two buttons share the row in halves, and
    // a longer text such as "Annulla split" does not move the border between them.
    for (BottoneBordo* b : {_split, _quota}) {
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        riga->addWidget(b, 1);
    }
    colonna->addLayout(riga);
    colonna->addWidget(_sconto);
}

// The discount is in cents and shows from 1 cent up; at 0 the button goes back to its plain text.
// Only the split and share buttons change their border when active.
void PulsantiDivisione::imposta(bool split, bool quote, qint64 sconto) {
    _split->setTesto(split ? QStringLiteral("Annulla split") : QStringLiteral("Split conto"));
    _quota->setTesto(quote ? QStringLiteral("Annulla quote") : QStringLiteral("Quota conto"));
    _sconto->setTesto(sconto >= 1 ? QStringLiteral("Sconto \u2212") + euro(sconto)
                                  : QStringLiteral("Sconto"));
    _split->setColori(BottoneBordo::kTestoNeutro, split ? C.petrolio : BottoneBordo::kBordoNeutro);
    _quota->setColori(BottoneBordo::kTestoNeutro, quote ? C.petrolio : BottoneBordo::kBordoNeutro);
}

// ---- Dialogs

namespace {

// A form of a dialog: the width asked, clamped to a phone's navigator.
QWidget* modulo(Navigatore& navigatore, int larghezza, const QString& nome) {
    auto* contenuto = new QWidget;
    contenuto->setObjectName(nome);
    // The minimum shrinks with the navigator while the maximum stays as asked: for 440, a
    // navigator 400 wide gives a minimum of 328, and one 1000 wide fixes the form at 440.
    contenuto->setMinimumWidth(std::min(larghezza, navigatore.width() - 72));
    contenuto->setMaximumWidth(larghezza);
    return contenuto;
}

QLineEdit* campoImporto(const QString& nome) {
    auto* campo = new QLineEdit;
    campo->setObjectName(nome);
    campo->setMinimumHeight(48);
    // This only suggests a keyboard to the input method. Other characters can still arrive, so the
    // text is parsed and checked on confirmation.
    campo->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return campo;
}

// The red line under a field; hidden until an amount does not read.
QLabel* rigaNonValido(const QString& nome) {
    auto* l = etichetta(QStringLiteral("Importo non valido"), Testo::didascalia, colori::kErrore);
    l->setObjectName(nome);
    l->hide();
    return l;
}

// Shows the red line: the limit's refusal for an amount in euro above it.
void mostraNonValido(QLabel* riga, const QString& testo, bool inEuro) {
    // Only an amount in euro is passed to rifiutoImporto; a percentage always gets the plain
    // message.
    riga->setText(inEuro ? rifiutoImporto(testo, QStringLiteral("Importo non valido"))
                         : QStringLiteral("Importo non valido"));
    riga->show();
}

}  // namespace

// Asks for a share, either as a number of equal parts or as an amount. An answer fills just one of
// the two fields: n from a numbered button, cent from the typed amount. The total is only
// displayed, so comparing the amount with it is left to the caller.
QFuture<std::optional<RispostaQuota>> chiediQuota(Navigatore& navigatore, qint64 totaleResiduo) {
    auto* contenuto = modulo(navigatore, kLarghezzaQuota, QStringLiteral("dialogo_quota"));
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::comodo);
    colonna->addWidget(etichettaTitolo(QStringLiteral("Quota conto"), Testo::titoloScheda));
    auto* spiega = etichetta(QStringLiteral("Da pagare: ") + euro(totaleResiduo) +
                                 QStringLiteral(" € · ogni quota ha il suo scontrino."),
                             Testo::secondario, colori::kTestoSecondario);
    spiega->setWordWrap(true);
    colonna->addWidget(spiega);
    colonna->addSpacing(spazio::stretto);
    colonna->addWidget(etichetta(QStringLiteral("Parti uguali"), Testo::corpo, QFont::DemiBold));

    // 64 × 52 buttons 8 apart, as many to a row as the card holds.
    const int larghezza = std::min(kLarghezzaQuota, navigatore.width() - 72);
    // The last button needs no gap after it, hence the 8 added to the width. At 440 this is 448 /
    // 72 = 6, so the eleven buttons fill rows of 6 and 5; at 288 it is 4, giving rows of 4, 4 and
    // 3. At least 1, since the placement below divides by it.
    const int perRiga = std::max(1, (larghezza + 8) / (64 + 8));
    auto* griglia = new QGridLayout;
    griglia->setSpacing(spazio::normale);
    for (int n = 2; n <= 12; ++n) {
        auto* b = new BottoneBordo(
            QString::number(n),
            [contenuto, n] {
                Sovrapposizione::chiudiDi(contenuto, QVariant::fromValue(RispostaQuota{{}, n}));
            },
            52);
        b->setFixedWidth(64);
        griglia->addWidget(b, (n - 2) / perRiga, (n - 2) % perRiga);
    }
    // The empty column after the last button takes the spare width, which keeps the buttons
    // together on the left.
    griglia->setColumnStretch(perRiga, 1);
    colonna->addLayout(griglia);

    colonna->addSpacing(spazio::stretto);
    colonna->addWidget(
        etichetta(QStringLiteral("Oppure un importo"), Testo::corpo, QFont::DemiBold));
    colonna->addWidget(etichetta(QStringLiteral("Importo €"), Testo::didascalia,
                                 colori::kTestoSecondario, QFont::DemiBold));
    auto* campo = campoImporto(QStringLiteral("importo_quota"));
    auto* errore = rigaNonValido(QStringLiteral("errore_quota"));
    // Shared by the Enter key and the button, so both apply the same check before the dialog
    // closes.
    const auto paga = [contenuto, campo, errore] {
        // Unreadable, zero or negative: the dialog stays with the text kept.
        const std::optional<qint64> cent = centDa(campo->text());
        if (!cent || *cent <= 0) {
            mostraNonValido(errore, campo->text(), true);
            return;
        }
        Sovrapposizione::chiudiDi(contenuto, QVariant::fromValue(RispostaQuota{cent, {}}));
    };
    QObject::connect(campo, &QLineEdit::returnPressed, contenuto, paga);
    auto* rigaCampo = new QHBoxLayout;
    rigaCampo->setSpacing(spazio::normale);
    rigaCampo->addWidget(campo, 1);
    rigaCampo->addWidget(new BottonePieno(QStringLiteral("Paga quota"), std::nullopt, paga, 48));
    colonna->addLayout(rigaCampo);
    colonna->addWidget(errore);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    auto* annulla = new PulsanteAccento(QStringLiteral("Annulla"), PulsanteAccento::Tipo::testo);
    // Closes without a value, unlike the choices above.
    QObject::connect(annulla, &QAbstractButton::clicked, contenuto,
                     [contenuto] { Sovrapposizione::chiudiDi(contenuto); });
    pulsanti->addWidget(annulla);
    colonna->addSpacing(spazio::stretto);
    colonna->addLayout(pulsanti);
    return apriDialogo<RispostaQuota>(navigatore, new Dialogo(contenuto));
}

// Asks for a discount as a percentage or in euro and answers in cents either way, so the caller
// need not know which unit was used. Zero is an answer too: it removes the discount.
QFuture<std::optional<qint64>> chiediSconto(Navigatore& navigatore, qint64 totale) {
    auto* contenuto = modulo(navigatore, 400, QStringLiteral("dialogo_sconto"));
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::comodo);
    colonna->addWidget(etichettaTitolo(QStringLiteral("Sconto"), Testo::titoloScheda));
    auto* nomeCampo = etichetta(QStringLiteral("Percentuale"), Testo::didascalia,
                                colori::kTestoSecondario, QFont::DemiBold);
    nomeCampo->setObjectName(QStringLiteral("nome_campo_sconto"));
    auto* campo = campoImporto(QStringLiteral("campo_sconto"));
    auto* errore = rigaNonValido(QStringLiteral("errore_sconto"));
    // The unit changes only the field's label and how the value is read.
    auto selettore = std::make_shared<Segmenti*>(nullptr);
    // The callback needs the selector that is still being constructed, so it goes through a shared
    // pointer filled in right after. It sets the selection itself, and applica reads the unit from
    // there. The typed text is kept when the unit changes.
    auto* unita = new Segmenti(
        {QStringLiteral("%"), QStringLiteral("€")}, 0,
        [selettore, nomeCampo, campo](int i) {
            (*selettore)->setSelezionato(i);
            nomeCampo->setText(i == 0 ? QStringLiteral("Percentuale")
                                      : QStringLiteral("Importo in euro"));
            // The tap took the keyboard: the amount is still being typed.
            campo->setFocus();
        },
        true);
    *selettore = unita;
    unita->setObjectName(QStringLiteral("unita_sconto"));
    colonna->addWidget(unita);
    colonna->addSpacing(spazio::stretto);
    colonna->addWidget(nomeCampo);
    colonna->addWidget(campo);
    colonna->addWidget(errore);

    // The unit is read on confirmation, so the one selected last decides how the text is
    // understood, even if the number was typed before switching.
    const auto applica = [contenuto, campo, errore, unita, totale] {
        const std::optional<qint64> sconto =
            _scontoCent(campo->text(), unita->selezionato() == 0, totale);
        if (!sconto) {
            mostraNonValido(errore, campo->text(), unita->selezionato() == 1);
            return;
        }
        Sovrapposizione::chiudiDi(contenuto, QVariant::fromValue(*sconto));
    };
    QObject::connect(campo, &QLineEdit::returnPressed, contenuto, applica);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->setSpacing(spazio::normale);
    pulsanti->addStretch(1);
    auto* togli = new PulsanteAccento(QStringLiteral("Togli sconto"), PulsanteAccento::Tipo::testo);
    // The type is spelled out because a bare 0 would make the variant hold an int, while the
    // dialog is opened for a qint64, as in the answer of applica.
    QObject::connect(togli, &QAbstractButton::clicked, contenuto, [contenuto] {
        Sovrapposizione::chiudiDi(contenuto, QVariant::fromValue(qint64{0}));
    });
    auto* applicaB = new PulsanteAccento(QStringLiteral("Applica"), PulsanteAccento::Tipo::pieno);
    QObject::connect(applicaB, &QAbstractButton::clicked, contenuto, applica);
    pulsanti->addWidget(togli);
    pulsanti->addWidget(applicaB);
    colonna->addSpacing(spazio::stretto);
    colonna->addLayout(pulsanti);

    auto* dialogo = new Dialogo(contenuto);
    QFuture<std::optional<qint64>> risposta = apriDialogo<qint64>(navigatore, dialogo);
    // Asked for once the dialog has been opened, so the amount can be typed without tapping the
    // field first.
    campo->setFocus();
    return risposta;
}

}  // namespace tavolex::ui::conto
