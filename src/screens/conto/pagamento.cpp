/*
 * Draws the payment widgets of the bill page: method tiles, keypad, received box, quick amounts,
 * summary and the phone's keypad panel. Taps go out through the callbacks given at construction,
 * and new values come in through the imposta methods, which reuse child widgets where they can.
 * The summary and the phone panel share mostraFinale, so both choose in the same way between what
 * is left to pay and the change. Tiles, keys, quick buttons and payment rows are matched to their
 * data by position, so the order of creation matters.
 */
#include "screens/conto/pagamento.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "screens/conto/pezzi_conto.h"
#include "ui/bottone_icona.h"
#include "ui/cifre.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "util/euro.h"

namespace tavolex::ui::conto {

namespace {

constexpr int kSpazioGriglia = spazio::comodo;
// Used by the key height, both size hints and the key positions, which have to agree on one gap.
constexpr int kSpazioTasti = spazio::normale;
// Counts the padding above and below; foglioTastierino takes both off to size the panel.
constexpr int kAltezzaFoglio = 440;
constexpr int kMargineFoglio = spazio::largo;
// The keys' figures grow with the keys, up to this.
constexpr Testo kCifreTastoMassime{30};
constexpr Testo kCifreRicevuto{32};

// One keypad key: a digit, the comma, or the backspace icon.
class TastoConto : public QAbstractButton {
public:
    TastoConto(const QString& tasto, QWidget* parent) : QAbstractButton(parent), _tasto(tasto) {
        // Backspace has no text, as it is drawn as an icon; the accessible name and the tooltip
        // say what it does.
        setText(tasto == kCancella ? QString() : tasto);
        setAccessibleName(tasto == kCancella ? QStringLiteral("Cancella") : tasto);
        if (tasto == kCancella) setToolTip(QStringLiteral("Cancella"));
        setCursor(Qt::PointingHandCursor);
        // A tap on a key leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
    }

    const QString& tasto() const { return _tasto; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so an outline centred on this edge is not cut off at the
        // widget's border.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        disegnaRiquadro(p, r, 12, _tasto == kCancella ? QColor::fromRgba(C.fondoScuro) : colori::bianco(),
                        QColor::fromRgba(C.linea));
        // Laid over the background but under the figure, so the press shows without covering it.
        if (isDown()) disegnaRiquadro(p, r, 12, colori::premuto(28));
        if (_tasto == kCancella) {
            // Shrinks with short keys and stops at 28: a 48 pixel key gives 21.6, while an 80
            // pixel one would give 36 and gets 28.
            const qreal lato = std::min<qreal>(28, height() * 0.45);
            disegnaIcona(p, QRectF(r.center().x() - lato / 2, r.center().y() - lato / 2, lato, lato),
                         Icona::backspace, colori::testo());
            return;
        }
        // Two fifths of the key's height, kept within the two limits: at 80 pixels that is 32, cut
        // to 30.
        p.setFont(
            titolo(std::clamp(height() * 2 / 5, Testo::titoloSezione.px, kCifreTastoMassime.px))
                .font);
        p.setPen(colori::testo());
        p.drawText(r, Qt::AlignCenter, _tasto);
    }

private:
    QString _tasto;
};

}  // namespace

// A type outside the three named here, an empty one included, gets the schedule icon.
Icona iconaPagamento(const QString& tipoRt) {
    if (tipoRt == QStringLiteral("CONTANTI")) return Icona::payments;
    if (tipoRt == QStringLiteral("ELETTRONICO")) return Icona::creditCard;
    if (tipoRt == QStringLiteral("TICKET")) return Icona::confirmationNumber;
    return Icona::schedule;
}

// ---- BottonePagamento

BottonePagamento::BottonePagamento(const ModalitaPagamento& modalita, int altezza, QWidget* parent)
    : BottoneSelezione(modalita.descrizione, parent), _modalita(modalita) {
    setFixedHeight(altezza);
    setMinimumWidth(kBersaglioMinimo);
    // The label's length plays no part in the width, so the grid's columns can stay equal; a name
    // too long is shortened when painted.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(modalita.descrizione);
}

// Lets the grid reuse a tile for another method. The checked state is not touched: the grid sets
// it afterwards.
void BottonePagamento::imposta(const ModalitaPagamento& modalita) {
    _modalita = modalita;
    setText(modalita.descrizione);
    setAccessibleName(modalita.descrizione);
    update();
}

void BottonePagamento::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool scelto = isChecked();
    const int spessore = scelto ? 3 : 1;
    // A pen is centred on its path, so the shape moves in by half the line, 1.5 pixels for the
    // chosen tile's 3 and 0.5 for the others; otherwise the outer half would be cut off.
    const QRectF r = QRectF(rect()).adjusted(spessore / 2.0, spessore / 2.0, -spessore / 2.0,
                                             -spessore / 2.0);
    const QColor bordo = QColor::fromRgba(scelto ? C.petrolio : colori::kBordoNeutro);
    p.setPen(QPen(bordo, spessore));
    p.setBrush(scelto ? QColor::fromRgba(C.petrolioVelo) : colori::bianco());
    p.drawRoundedRect(r, 14, 14);
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(colori::premuto());
        p.drawRoundedRect(r, 14, 14);
    }
    const QColor primo = scelto ? QColor::fromRgba(C.petrolio) : colori::testo();
    const int lato = height() >= 72 ? 28 : 24;
    const int testoAlto = 20;
    // Centres the icon, a gap of 4 and the text row as one block. At 72 pixels high the icon is
    // 28, so it starts at (72 - 28 - 4 - 20) / 2 = 10 and the text at 42.
    const int y = (height() - lato - 4 - testoAlto) / 2;
    disegnaIcona(p, QRectF((width() - lato) / 2.0, y, lato, lato),
                 iconaPagamento(_modalita.tipoRt), primo);
    QFont f = font();
    f.setPixelSize(Testo::corpo.px);
    f.setBold(true);
    p.setFont(f);
    p.setPen(primo);
    const QRect riga(10, y + lato + 4, width() - 20, testoAlto);
    p.drawText(riga, Qt::AlignCenter,
               QFontMetrics(f).elidedText(_modalita.descrizione, Qt::ElideRight, riga.width()));
}

// ---- GrigliaPagamenti

GrigliaPagamenti::GrigliaPagamenti(int altezzaTile,
                                   std::function<void(const ModalitaPagamento&)> tocca,
                                   QWidget* parent)
    : QWidget(parent), _altezza(altezzaTile), _tocca(std::move(tocca)) {
    setObjectName(QStringLiteral("griglia_pagamenti"));
    auto* griglia = new QGridLayout(this);
    griglia->setContentsMargins(0, 0, 0, 0);
    griglia->setSpacing(kSpazioGriglia);
    griglia->setColumnStretch(0, 1);
    griglia->setColumnStretch(1, 1);
}

// Updates in place: surplus tiles are deleted from the end, existing ones take the method at their
// position and missing ones are added. Going from 3 methods to 5 keeps three tiles and makes two.
void GrigliaPagamenti::imposta(const QList<ModalitaPagamento>& modalita,
                               std::optional<qint64> sceltaId) {
    if (modalita != _modalita) {
        _modalita = modalita;
        auto* griglia = static_cast<QGridLayout*>(layout());
        while (_tessere.size() > _modalita.size()) delete _tessere.takeLast();
        for (int i = 0; i < _modalita.size(); ++i) {
            if (i < _tessere.size()) {
                _tessere[i]->imposta(_modalita[i]);
                continue;
            }
            auto* tessera = new BottonePagamento(_modalita[i], _altezza, this);
            // Asks the tile for its method at the tap, as a reused tile may by then show another
            // than the one it was made for.
            connect(tessera, &QAbstractButton::clicked, this, [this, tessera] {
                if (_tocca) _tocca(tessera->modalita());
            });
            // Two columns filled row by row: index 3 goes to row 1, column 1.
            griglia->addWidget(tessera, i / 2, i % 2);
            // Shown now, not at the layout's next turn: a redraw is whole when it returns.
            tessera->show();
            _tessere.append(tessera);
        }
    }
    // Outside the comparison above, since the choice can change while the list stays the same.
    // Without an id no tile is checked.
    for (BottonePagamento* t : _tessere) t->setChecked(sceltaId && t->modalita().id == *sceltaId);
}

// ---- Tastierino

Tastierino::Tastierino(std::function<void(const QString&)> tasto, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("tastierino"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The order is the layout: resizeEvent puts key i at row i / 3 and column i % 3, so backspace,
    // the twelfth, ends up at the bottom right.
    for (const QString& t : {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                             QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                             QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral(","), QStringLiteral("0"), kCancella}) {
        auto* k = new TastoConto(t, this);
        connect(k, &QAbstractButton::clicked, this, [tasto, t] {
            if (tasto) tasto(t);
        });
        _tasti.append(k);
    }
}

// Four rows share what three gaps leave, held between 48 and 80 pixels. At the lower limit the
// rows need 4 * 48 plus the gaps, the height minimumSizeHint asks for; beyond the upper one the
// extra space stays empty under the keys.
int Tastierino::altezzaPer(int altezza) {
    return std::clamp((altezza - 3 * kSpazioTasti) / 4, 48, 80);
}

QSize Tastierino::sizeHint() const {
    return {3 * 96 + 2 * kSpazioTasti, 4 * 64 + 3 * kSpazioTasti};
}

QSize Tastierino::minimumSizeHint() const {
    return {3 * kBersaglioMinimo + 2 * kSpazioTasti, 4 * 48 + 3 * kSpazioTasti};
}

void Tastierino::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _altezzaTasto = altezzaPer(height());
    const double larghezza = (width() - 2.0 * kSpazioTasti) / 3.0;
    for (int i = 0; i < _tasti.size(); ++i) {
        const int colonna = i % 3;
        const int riga = i / 3;
        // Both edges are rounded from exact positions instead of adding up a rounded width. With
        // keys of 33.4 and gaps of 8 the keys come out 33, 34 and 33 wide, the gaps stay at 8 and
        // no error piles up towards the right.
        const int x = qRound(colonna * (larghezza + kSpazioTasti));
        const int fine = qRound(colonna * (larghezza + kSpazioTasti) + larghezza);
        _tasti[i]->setGeometry(x, riga * (_altezzaTasto + kSpazioTasti), fine - x, _altezzaTasto);
    }
}

// ---- CasellaRicevuto

CasellaRicevuto::CasellaRicevuto(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ricevuto"));
    setFixedHeight(72);
}

void CasellaRicevuto::imposta(const QString& testo, bool digitato) {
    // The same text can turn from computed to typed, which changes its colour, so both values are
    // compared before the repaint is skipped.
    if (testo == _testo && digitato == _digitato) return;
    _testo = testo;
    _digitato = digitato;
    setAccessibleName(testo);
    update();
}

void CasellaRicevuto::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(QColor::fromRgba(C.petrolio), 2));
    p.setBrush(colori::bianco());
    p.drawRoundedRect(r, 14, 14);
    // The secondary colour marks an amount that was filled in and not typed.
    p.setPen(_digitato ? colori::testo() : colori::testoSecondario());
    disegnaCifre(p, r.adjusted(20, 0, -20, 0), Qt::AlignRight, fontImporto(kCifreRicevuto), _testo);
}

// ---- Rapidi

Rapidi::Rapidi(std::function<void()> esatto, std::function<void(qint64)> importo, QWidget* parent)
    : QWidget(parent), _importo(std::move(importo)) {
    setObjectName(QStringLiteral("rapidi"));
    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(spazio::normale);
    auto* primo = new BottoneBordo(QStringLiteral("Esatto"), std::move(esatto), 48);
    primo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    riga->addWidget(primo, 1);
    _pulsanti.append(primo);
    // Two slots for quick amounts, hidden until there are amounts that fit. They take positions 1
    // and 2 of _pulsanti, after "Esatto".
    for (int i = 0; i < 2; ++i) {
        auto* b = new BottoneBordo(
            QString(),
            [this, i] {
                // The amount is read at the tap, so the button follows the latest list without
                // being connected again.
                if (i < _importi.size() && _importo) _importo(_importi[i]);
            },
            48);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        b->hide();
        riga->addWidget(b, 1);
        _pulsanti.append(b);
    }
}

void Rapidi::imposta(const QList<qint64>& importi) {
    if (importi == _importi) return;
    _importi = importi;
    // Amount i belongs to button i + 1, as "Esatto" is at 0. The list must hold two amounts at
    // most, since there are two slots.
    for (int i = 0; i < _importi.size(); ++i)
        _pulsanti[i + 1]->setTesto(etichettaRapido(_importi[i]));
    mostraRapidi();
}

void Rapidi::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width decides how many labels fit, so the choice is made again at a new size.
    mostraRapidi();
}

void Rapidi::mostraRapidi() {
    // A cut amount ("9.999…") is no use to a cashier: the row keeps only the
    // quick amounts whose labels show whole in its equal buttons.
    // The row shares its width equally (give or take a pixel) among the n + 1
    // shown buttons: each of them gets at least the smaller share.
    const int riga = contentsRect().width();
    const int tra = layout()->spacing();
    const auto entrano = [this, riga, tra](qsizetype n) {
        // In a 300 pixel row with gaps of 8, two amounts give (300 - 16) / 3 = 94 pixels a button,
        // rounded down, and one amount gives 146.
        const int larghezza = static_cast<int>((riga - n * tra) / (n + 1));
        for (qsizetype i = 1; i <= n; ++i) {
            if (!_pulsanti[i]->entraIn(larghezza)) return false;
        }
        return true;
    };
    // Amounts are dropped from the end of the list until the rest fit; at 0 just "Esatto" is left,
    // which this method does not hide.
    qsizetype n = _importi.size();
    while (n > 0 && !entrano(n)) --n;
    // Kept for etichette, which could not rely on isVisible: that is false while the page itself
    // is hidden.
    _mostrati = n;
    for (qsizetype i = 1; i < _pulsanti.size(); ++i) _pulsanti[i]->setVisible(i <= n);
}

QStringList Rapidi::etichette() const {
    QStringList testi{_pulsanti.first()->text()};
    for (qsizetype i = 1; i <= _mostrati; ++i) testi << _pulsanti[i]->text();
    return testi;
}

// ---- Riassunto

namespace {

// A line of two texts, the second at the right.
QHBoxLayout* coppia(QLabel* sinistra, QLabel* destra) {
    // Made without a parent: the layout or widget that receives it takes over the line and its two
    // labels.
    auto* riga = new QHBoxLayout;
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(spazio::normale);
    riga->addWidget(sinistra, 1);
    riga->addWidget(destra, 0, Qt::AlignRight | Qt::AlignVCenter);
    return riga;
}

// Brown while something is still to collect, green for the change.
QColor coloreFinale(bool resto) {
    return QColor::fromRgba(resto ? colori::kSuccesso : colori::kDaPagare);
}

// The summary's last line into its two labels: "Resta da pagare" while the
// applied amount is short of what is still to collect, else "Resto" in large
// figures. Answers whether it shows the change.
bool mostraFinale(QLabel* testo, QLabel* importo, const Corrente& corrente, qint64 rimanente) {
    // Equal amounts count as paid. With 5000 cents to collect, 2000 applied shows "Resta da
    // pagare" with 3000, while 5000 applied with a change of 1000 shows "Resto" with 1000.
    const bool manca = corrente.applicato < rimanente;
    testo->setText(manca ? QStringLiteral("Resta da pagare") : QStringLiteral("Resto"));
    importo->setText(euro(manca ? rimanente - corrente.applicato : corrente.resto) +
                     QStringLiteral(" €"));
    for (QLabel* l : {testo, importo}) {
        QPalette tavolozza = l->palette();
        tavolozza.setColor(QPalette::WindowText, coloreFinale(!manca));
        l->setPalette(tavolozza);
    }
    // Starts from the label's own font, so its weight is kept and just the size changes.
    QFont f = testo->font();
    f.setPixelSize(manca ? Testo::corpo.px : Testo::sottotitolo.px);
    testo->setFont(f);
    if (manca) {
        f.setPixelSize(Testo::corpo.px);
        f.setWeight(QFont::DemiBold);
    } else {
        f = fontImporto(Testo::titoloPagina);
    }
    importo->setFont(f);
    return !manca;
}

}  // namespace

Riassunto::Riassunto(std::function<void(int)> togli, QWidget* parent)
    : QWidget(parent),
      _togli(std::move(togli)),
      _righePagamenti(new QVBoxLayout),
      _modalita(etichetta({}, Testo::corpo, colori::kTesto, QFont::DemiBold)),
      _applicato(etichetta({}, Testo::corpo, colori::kTesto, QFont::DemiBold)),
      _rigaRicevuto(new QWidget),
      _ricevuto(etichetta({}, Testo::secondario, colori::kTestoSecondario)),
      _finale(etichetta({}, Testo::corpo, QFont::DemiBold)),
      _importoFinale(new EtichettaCifre) {
    setObjectName(QStringLiteral("riassunto"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(margini::riga);
    colonna->setSpacing(spazio::normale);
    _righePagamenti->setContentsMargins(0, 0, 0, 0);
    _righePagamenti->setSpacing(spazio::stretto);
    colonna->addLayout(_righePagamenti);
    _modalita->setObjectName(QStringLiteral("corrente_modalita"));
    _applicato->setObjectName(QStringLiteral("corrente_importo"));
    colonna->addLayout(coppia(_modalita, _applicato));
    auto* ricevuto =
        coppia(etichetta(QStringLiteral("Ricevuto"), Testo::secondario, colori::kTestoSecondario),
               _ricevuto);
    // A widget of its own, so that the label and the amount are hidden together and leave no gap
    // in the column.
    _rigaRicevuto->setLayout(ricevuto);
    _rigaRicevuto->setObjectName(QStringLiteral("riga_ricevuto"));
    _ricevuto->setObjectName(QStringLiteral("importo_ricevuto"));
    colonna->addWidget(_rigaRicevuto);
    auto* linea = tinta([] { return QColor::fromRgba(C.linea); });
    linea->setFixedHeight(1);
    colonna->addWidget(linea);
    _finale->setObjectName(QStringLiteral("finale"));
    _importoFinale->setObjectName(QStringLiteral("importo_finale"));
    _importoFinale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    colonna->addLayout(coppia(_finale, _importoFinale));
    // The callback reads _resto when it is called, so the colour it gives matches the last
    // imposta.
    for (QLabel* l : {_finale, _importoFinale}) colora(l, [this] { return coloreFinale(); });
}

void Riassunto::imposta(const DatiRiassunto& d) {
    // _dati is empty until the first call, so that one fills everything, even when the data is all
    // zero.
    if (_dati && *_dati == d) return;
    // The rows are rebuilt just when the payments differ; typing an amount leaves them and their
    // buttons in place.
    if (!_dati || _dati->pagamenti != d.pagamenti) {
        // Deleting a layout item does not delete the widget it manages, so both are deleted.
        while (QLayoutItem* item = _righePagamenti->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (int i = 0; i < d.pagamenti.size(); ++i) {
            auto* riga = new QWidget(this);
            riga->setObjectName(QStringLiteral("pagamento_aggiunto"));
            auto* l = new QHBoxLayout(riga);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(spazio::stretto);
            l->addWidget(etichetta(d.pagamenti[i].modalita.descrizione, Testo::secondario), 1);
            l->addWidget(etichetta(euro(d.pagamenti[i].importoCent), Testo::secondario));
            auto* togli = new BottoneIcona(Icona::close, QStringLiteral("Togli pagamento"),
                                           &colori::testoSecondario, riga);
            // The captured position stays right because a change in the payments rebuilds the rows
            // with new positions.
            connect(togli, &QAbstractButton::clicked, this, [this, i] {
                if (_togli) _togli(i);
            });
            l->addWidget(togli);
            _righePagamenti->addWidget(riga);
            riga->show();
        }
    }
    _dati = d;
    _modalita->setText(d.modalita);
    _applicato->setText(euro(d.corrente.applicato));
    // Shown for cash when the received and applied amounts differ: 6000 received for 5000 shows
    // the row, an exact 5000 hides it.
    _rigaRicevuto->setVisible(d.contanti && d.corrente.ricevuto != d.corrente.applicato);
    _ricevuto->setText(euro(d.corrente.ricevuto));
    _resto = mostraFinale(_finale, _importoFinale, d.corrente, d.rimanente);
}

QColor Riassunto::coloreFinale() const {
    // The conto:: prefix is needed because this member hides the free function of the same name.
    return conto::coloreFinale(_resto);
}

void Riassunto::paintEvent(QPaintEvent*) {
    QPainter p(this);
    disegnaRiquadro(p, QRectF(rect()), 14, colori::bianco(), QColor::fromRgba(colori::kBordoNeutro));
}

// ---- The phone keypad sheet

PannelloTastierino::PannelloTastierino(std::function<void(const QString&)> tasto,
                                       std::function<void()> fatto, QWidget* parent)
    : QWidget(parent),
      _ricevuto(new CasellaRicevuto(this)),
      _finale(etichetta({}, Testo::corpo, QFont::DemiBold)),
      _importoFinale(new EtichettaCifre(this)),
      _tastierino(new Tastierino(std::move(tasto), this)) {
    setObjectName(QStringLiteral("pannello_tastierino"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);
    auto* riga = new QHBoxLayout;
    riga->setSpacing(spazio::medio);
    riga->addWidget(_ricevuto, 1);
    auto* finale = new QVBoxLayout;
    finale->setSpacing(spazio::fine);
    finale->addStretch(1);
    _finale->setObjectName(QStringLiteral("finale"));
    _finale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    finale->addWidget(_finale);
    _importoFinale->setObjectName(QStringLiteral("importo_finale"));
    _importoFinale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    finale->addWidget(_importoFinale, 0, Qt::AlignRight);
    finale->addStretch(1);
    riga->addLayout(finale);
    colonna->addLayout(riga);
    for (QLabel* l : {_finale, _importoFinale}) colora(l, [this] { return coloreFinale(_resto); });
    // The one stretched entry of the column, so the keypad takes the height that the other rows
    // leave.
    colonna->addWidget(_tastierino, 1);
    auto* chiudi =
        new BottonePieno(QStringLiteral("Fatto"), Icona::check, std::move(fatto), 52, this);
    chiudi->setObjectName(QStringLiteral("fatto_tastierino"));
    colonna->addWidget(chiudi);
}

void PannelloTastierino::imposta(const QString& ricevuto, bool digitato, const Corrente& corrente,
                                 qint64 rimanente) {
    _ricevuto->imposta(ricevuto, digitato);
    // The answer is kept for the colour callbacks set in the constructor, which read it later.
    _resto = mostraFinale(_finale, _importoFinale, corrente, rimanente);
}

FoglioInferiore* foglioTastierino(PannelloTastierino* pannello) {
    // The sheet's padding goes around the panel, so the panel gets the full height less both
    // margins and the two come to 440 together.
    pannello->setFixedHeight(kAltezzaFoglio - 2 * kMargineFoglio);
    auto* foglio = new FoglioInferiore(pannello);
    foglio->setObjectName(QStringLiteral("foglio_tastierino"));
    foglio->setImbottitura(kMargineFoglio);
    return foglio;
}

}  // namespace tavolex::ui::conto
