/*
 * Builds and paints the dashboard's cards and turns an Analisi into the texts they show. The
 * `imposta` methods compare the new data with what is already shown and do the heavier work only
 * on a difference; the two list cards then delete their rows and make new ones. In the chart,
 * painting and hit testing both compute the geometry again from the current size and points, so
 * they agree without a cached copy. A Scheda holds its content in a scroll area; when natural, its
 * height comes from the content's size hint, so `adatta` has to run again after the content
 * changes.
 */
#include "screens/analisi/pezzi_analisi.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/cifre.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::ui::analisi_screen {

namespace {

constexpr int kRaggioScheda = 16;
// Both bounds are pixel sizes for Kpi::_adatta. The larger one also sets the fixed height of the
// figure, so raising it makes the cards need more height.
constexpr int kMassimaCifra = 30;
constexpr int kMinimaCifra = 12;

QColor grigio() {
    return colori::testoSecondario();
}

void disegnaCarta(QWidget* w) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the centre of a one-pixel outline on pixel centres, so it is
    // neither cut at the widget's edge nor spread over two pixels.
    disegnaRiquadro(p, QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRaggioScheda,
                    colori::bianco(), QColor::fromRgba(C.linea));
}

// A grey line centred in the widget: the empty cards' text.
QLabel* testoVuoto(const QString& testo, QWidget* parent) {
    auto* l = etichetta(testo, Testo::secondario, coloreTestoSecondario, QFont::Normal, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

// Figures of even width on one line, in a colour that follows the palette.
EtichettaCifre* cifre(const QString& testo, std::function<QColor()> colore, Qt::Alignment allinea,
                      const QFont& f, QWidget* parent) {
    auto* l = new EtichettaCifre(testo, parent);
    l->setFont(f);
    l->setAlignment(allinea | Qt::AlignVCenter);
    colora(l, std::move(colore));
    return l;
}

// A list card's content: the empty text (taking the space while there is no
// row), then the rows; the caller adds what follows and the closing stretch.
QVBoxLayout* colonnaElenco(QWidget* elenco, QLabel* vuoto, QVBoxLayout* righe) {
    auto* colonna = new QVBoxLayout(elenco);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    righe->setContentsMargins(0, 0, 0, 0);
    righe->setSpacing(0);
    // A hidden widget takes no part in the layout, its stretch included, so the rows move to the
    // top once this text is hidden.
    colonna->addWidget(vuoto, 1);
    // The nested layout arrives without a parent; adding it here gives it an owner.
    colonna->addLayout(righe);
    return colonna;
}

// Taking an item out of a layout leaves its widget alive under its parent, so both are deleted.
// The deletion is immediate: the old rows are gone before the new ones are added, and no row's own
// event handler may call this.
void svuota(QVBoxLayout* righe) {
    while (QLayoutItem* voce = righe->takeAt(0)) {
        delete voce->widget();
        delete voce;
    }
}

// Shown now, not at the next turn of the loop: the card measures its height
// from the rows at once.
void aggiungi(QVBoxLayout* righe, QWidget* riga) {
    righe->addWidget(riga);
    riga->show();
}

// One payment method: its name and amount, and the bar under them.
class RigaPagamento : public QWidget {
public:
    RigaPagamento(const QString& nome, qint64 cent, double quota, QWidget* parent)
        : QWidget(parent), _quota(quota) {
        setObjectName(QStringLiteral("riga_pagamento"));
        auto* colonna = new QVBoxLayout(this);
        colonna->setContentsMargins(0, 0, 0, spazio::medio);
        colonna->setSpacing(0);
        auto* fila = new QHBoxLayout;
        fila->setSpacing(spazio::normale);
        auto* n = new EtichettaUnaRiga(nome, this);
        n->setFont(fontDa(font(), Testo::secondario, QFont::Normal));
        colora(n, [] { return colori::testo(); });
        fila->addWidget(n, 1);
        fila->addWidget(cifre(
            euro(cent) + QStringLiteral(" €"), [] { return colori::testo(); }, Qt::AlignRight,
            fontDa(font(), Testo::secondario, QFont::DemiBold), this));
        colonna->addLayout(fila);
        colonna->addSpacing(spazio::stretto);
        setFixedHeight(20 + 4 + 10 + 14);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF pista(0, 24, width(), 10);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(C.fondoScuro));
        p.drawRoundedRect(pista, 5, 5);
        if (_quota <= 0) return;
        p.setBrush(QColor::fromRgba(C.petrolio));
        // The filled part is at least as wide as it is high, so its rounded ends keep their shape:
        // on a track of 200 a share of 0.01 would give 2 pixels and gets 10.
        p.drawRoundedRect(QRectF(pista.left(), pista.top(), std::max(pista.width() * _quota, 10.0),
                                 pista.height()),
                          5, 5);
    }

private:
    double _quota;
};

// The amounts' column of the best sellers, when every amount fits in it.
constexpr int kLarghezzaImporto = 96;

// One best seller: description, quantity and amount in their columns, a thin
// line under all but the last.
class RigaVenduto : public QWidget {
public:
    // The amount's font; its column is `larghezzaImporto` wide.
    static QFont fontImporto(const QFont& base) {
        // Static, so that PiuVenduti::imposta can measure the amounts with the same font before
        // any row exists.
        return fontDa(base, Testo::secondario, QFont::DemiBold);
    }

    RigaVenduto(const QString& descrizione, double quantita, qint64 cent, int larghezzaImporto,
                bool ultima, QWidget* parent)
        : QWidget(parent), _ultima(ultima) {
        setObjectName(QStringLiteral("riga_venduto"));
        auto* fila = new QHBoxLayout(this);
        fila->setContentsMargins(0, 0, 0, 0);
        fila->setSpacing(0);
        const QFont f = fontDa(font(), Testo::secondario, QFont::Normal);
        auto* d = new EtichettaUnaRiga(descrizione, this);
        d->setFont(f);
        colora(d, [] { return colori::testo(); });
        fila->addWidget(d, 1);
        auto* q = cifre(qta(quantita), grigio, Qt::AlignRight, f, this);
        // Each row has its own layout, so the columns line up between rows only because quantity
        // and amount have fixed widths; the description takes what is left.
        q->setFixedWidth(60);
        fila->addWidget(q);
        auto* importo = cifre(
            euro(cent), [] { return colori::testo(); }, Qt::AlignRight, fontImporto(font()), this);
        importo->setFixedWidth(larghezzaImporto);
        fila->addWidget(importo);
        setFixedHeight(36);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (_ultima) return;
        QPainter(this).fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(C.linea));
    }

private:
    bool _ultima;
};

// The value of a key figure, drawn at the size the card chose.
class CifraKpi : public EtichettaCifre {
public:
    explicit CifraKpi(QWidget* parent) : EtichettaCifre(parent) {
        setObjectName(QStringLiteral("valore_kpi"));
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        colora(this, [] { return colori::testo(); });
    }
    // With a minimum width of 0 a long value cannot hold the card open. The layout may narrow the
    // card, and the resize then makes Kpi::_adatta choose a smaller font.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
};

}  // namespace

// ---- Kpi

Kpi::Kpi(const QString& etichetta, QWidget* parent)
    : QWidget(parent),
      _etichetta(ui::etichetta(etichetta, Testo::didascalia, coloreTestoSecondario, QFont::DemiBold,
                               this)),
      _cifra(new CifraKpi(this)),
      _nota(new EtichettaUnaRiga(this)) {
    setObjectName(QStringLiteral("kpi"));
    setAccessibleName(etichetta);
    _nota->setObjectName(QStringLiteral("nota_kpi"));
    _nota->setFont(fontDa(font(), Testo::piccolo, QFont::Normal));
    colora(_nota, grigio);
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(margini::riga);
    colonna->setSpacing(spazio::fine);
    colonna->addWidget(_etichetta);
    // The equal stretches above and below keep the figure midway between the label and the note.
    colonna->addStretch(1);
    colonna->addWidget(_cifra);
    colonna->addStretch(1);
    colonna->addWidget(_nota);
    _adatta();
}

void Kpi::imposta(const QString& valore, const QString& nota) {
    // Set before the early return, because the note can change while the value does not: covers
    // may move from lunch to dinner with the same total.
    _nota->setText(nota);
    if (valore == _valore) return;
    _valore = valore;
    // The cast holds because the constructor only ever stores a CifraKpi here; the header cannot
    // name that type, which is local to this source.
    static_cast<CifraKpi*>(_cifra)->setText(valore);
    _adatta();
}

QString Kpi::etichetta() const {
    return _etichetta->text();
}

QString Kpi::nota() const {
    return _nota->text();
}

int Kpi::dimensioneValore() const {
    return _dimensione;
}

void Kpi::_adatta() {
    // The largest size, down to the smallest, at which the value fits.
    const int spazio = std::max(0, width() - 30);
    int px = kMassimaCifra;
    QFont f = fontDa(font(), px, QFont::Bold);
    // A card 130 wide leaves 100 pixels for the value, and the size drops one pixel at a time
    // until the text measures 100 or less. At 12 the loop ends even when the text is still too
    // wide.
    while (px > kMinimaCifra && larghezzaCifre(f, _valore) > spazio) {
        --px;
        f.setPixelSize(px);
    }
    _dimensione = px;
    _cifra->setFont(f);
    // The height is that of the largest font whatever size was chosen, so the lines of the card do
    // not shift when a longer value shrinks the figure.
    _cifra->setFixedHeight(QFontMetrics(fontDa(font(), kMassimaCifra, QFont::Bold)).height());
    _cifra->update();
}

void Kpi::paintEvent(QPaintEvent*) {
    disegnaCarta(this);
}

void Kpi::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _adatta();
}

QList<TestiKpi> testiKpi(const Analisi& a) {
    QString documenti =
        conteggio(a.documenti, QStringLiteral("documento"), QStringLiteral("documenti"));
    if (a.fatture >= 1)
        documenti += QStringLiteral(" · ") +
                     conteggio(a.fatture, QStringLiteral("fattura"), QStringLiteral("fatture"));
    // Without covers there is no average, so a dash stands in its place and medioCopertoCent() is
    // not called.
    return {
        {QStringLiteral("Incasso"), euro(a.incassoCent) + QStringLiteral(" €"), documenti},
        {QStringLiteral("Coperti"), QString::number(a.coperti),
         QStringLiteral("pranzo ") + QString::number(a.copertiPranzo) + QStringLiteral(" · cena ") +
             QString::number(a.copertiCena)},
        {QStringLiteral("Medio a coperto"),
         a.coperti < 1 ? QStringLiteral("—") : euro(a.medioCopertoCent()) + QStringLiteral(" €"),
         QStringLiteral("coperto incluso")},
        {QStringLiteral("Vini venduti"), qta(a.bottiglie) + QStringLiteral(" bott."),
         QStringLiteral("+ ") +
             conteggioQta(a.calici, QStringLiteral("calice"), QStringLiteral("calici"))},
    };
}

QString titoloGrafico(Periodo periodo) {
    switch (periodo) {
        case Periodo::oggi:
            return QStringLiteral("Incasso per ora");
        case Periodo::anno:
            return QStringLiteral("Incasso per mese");
        // Named instead of covered by a default, so that a compiler can warn when the enum gains a
        // value that has no title here.
        case Periodo::settimana:
        case Periodo::mese:
            break;
    }
    return QStringLiteral("Incasso per giorno");
}

// ---- Scheda

Scheda::Scheda(const QString& titolo, QWidget* contenuto, QWidget* parent)
    : QWidget(parent),
      _titolo(etichetta(titolo, Testo::corpo, QFont::Bold, this)),
      _area(new QScrollArea(this)),
      _contenuto(contenuto) {
    setObjectName(QStringLiteral("scheda"));
    _titolo->setObjectName(QStringLiteral("titolo_scheda"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(margini::riga);
    colonna->setSpacing(spazio::comodo);
    colonna->addWidget(_titolo);
    _area->setFrameShape(QFrame::NoFrame);
    // The content is stretched to fill the viewport, and scrolling starts only when its minimum
    // height is more than the viewport offers.
    _area->setWidgetResizable(true);
    _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _area->viewport()->setAutoFillBackground(false);
    _area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scorrimentoTouch(_area);
    // The scroll area becomes the content's parent and deletes it along with the card;
    // `_contenuto` only refers to it.
    _area->setWidget(contenuto);
    // Must come after setWidget(), which turns the background fill on; otherwise the content would
    // paint over the white card.
    contenuto->setAutoFillBackground(false);
    colonna->addWidget(_area, 1);
}

void Scheda::setTitolo(const QString& titolo) {
    _titolo->setText(titolo);
}

QString Scheda::titolo() const {
    return _titolo->text();
}

void Scheda::setNaturale(bool naturale) {
    _naturale = naturale;
    _area->setVerticalScrollBarPolicy(naturale ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // `adatta` fixes the height by setting both minimum and maximum. Leaving natural mode has to
    // release both here, since `adatta` then returns without doing anything.
    if (!naturale) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    adatta();
}

void Scheda::adatta() {
    if (!_naturale) return;
    const QMargins m = layout()->contentsMargins();
    // The sum mirrors the layout: one spacing, between title and area. With margins of 14, a title
    // of 20, a spacing of 12 and a content of 200, the card is 260 high.
    setFixedHeight(m.top() + _titolo->sizeHint().height() + layout()->spacing() +
                   _contenuto->sizeHint().height() + m.bottom());
}

void Scheda::paintEvent(QPaintEvent*) {
    disegnaCarta(this);
}

// ---- Barre

Barre::Barre(QWidget* parent)
    : QWidget(parent), _vuoto(testoVuoto(QStringLiteral("Nessuna vendita nel periodo."), this)) {
    setObjectName(QStringLiteral("barre"));
    setMouseTracking(true);
}

void Barre::imposta(const QList<std::pair<QString, qint64>>& punti) {
    // Returning here is right for a first empty list too: `_punti` starts empty and the empty text
    // starts visible.
    if (punti == _punti) return;
    _punti = punti;
    // Uses the geometry's own rule, so a list holding nothing but zero amounts shows the text just
    // as an empty list does.
    _vuoto->setVisible(geometria().vuoto);
    update();
}

GeometriaBarre Barre::geometria() const {
    QList<qint64> valori;
    valori.reserve(_punti.size());
    for (const auto& p : _punti) valori << p.second;
    return geometriaBarre(QSizeF(size()), valori);
}

double Barre::_cima(const GeometriaBarre& g) const {
    // Any height the plot cannot use goes above it: at 500 the plot stops at 400 and the top lies
    // at 54. At 60 the plot keeps its minimum of 40 and the top stays at 0.
    return std::max(0.0, height() - (g.altezzaPlot + kAltezzaExtraBarre));
}

int Barre::barraIn(QPointF punto) const {
    const GeometriaBarre g = geometria();
    if (g.vuoto || g.larghezzaSlot <= 0) return -1;
    // The same baseline as in paintEvent, and the two must change together. The area includes the
    // 20 pixels of the amount row but not the labels, and a slot counts over its whole width, not
    // just where its bar is.
    const double fondo = _cima(g) + g.altezzaPlot + 20;
    if (punto.y() < _cima(g) || punto.y() > fondo) return -1;
    // Rounding down matters left of the first slot: with slots of 50, a point 1 pixel before it
    // gives -0.02, which floor turns into -1, while a plain cast would give bar 0.
    const auto i = static_cast<int>(std::floor((punto.x() - g.inizio) / g.larghezzaSlot));
    return i >= 0 && i < _punti.size() ? i : -1;
}

QString Barre::suggerimento(int barra) const {
    // Accepts the -1 of `barraIn` and gives an empty text for it.
    if (barra < 0 || barra >= _punti.size()) return {};
    const auto& [etichetta, cent] = _punti.at(barra);
    return etichetta + QStringLiteral(" · ") + euro(cent) + QStringLiteral(" €");
}

bool Barre::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* aiuto = static_cast<QHelpEvent*>(event);
        const int barra = barraIn(aiuto->pos());
        if (barra < 0) {
            QToolTip::hideText();
            // An ignored tooltip event lets Qt offer it to the parent widget, while the line
            // before takes down a tip left from another bar.
            event->ignore();
        } else {
            QToolTip::showText(aiuto->globalPos(), suggerimento(barra), this);
        }
        return true;
    }
    return QWidget::event(event);
}

void Barre::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The empty text is in no layout, so it has to follow the chart's size by hand.
    _vuoto->setGeometry(rect());
}

void Barre::paintEvent(QPaintEvent*) {
    const GeometriaBarre g = geometria();
    // The per-bar lists are empty in this case, so the loops below must not be reached.
    if (g.vuoto) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cima = _cima(g);
    // Of the 46 pixels kept beside the plot, 20 lie above it for the amount. Under the baseline
    // come its own 1 pixel, a gap of 6 and a label of 16, which leaves 3.
    const double fondo = cima + g.altezzaPlot + 20;
    const QColor barra = QColor::fromRgba(C.petrolio);
    const QFont importi = fontDa(font(), Testo::piccolo, QFont::DemiBold);
    const QFont etichette = fontDa(font(), Testo::piccolo, QFont::Normal);
    const double w = g.larghezzaBarra;
    for (qsizetype i = 0; i < _punti.size(); ++i) {
        const double h = g.altezze.at(i);
        const double cx = g.centro(i);
        if (h > 0) {
            // Rounded at the top only.
            const double r = std::min({4.0, w / 2, h});
            // The radius is held to half the width and to the height, so the two curves never
            // cross or pass below the baseline: a bar 4 wide or 2 high gets a radius of 2, not 4.
            QPainterPath forma;
            forma.moveTo(cx - w / 2, fondo);
            forma.lineTo(cx - w / 2, fondo - h + r);
            forma.quadTo(cx - w / 2, fondo - h, cx - w / 2 + r, fondo - h);
            forma.lineTo(cx + w / 2 - r, fondo - h);
            forma.quadTo(cx + w / 2, fondo - h, cx + w / 2, fondo - h + r);
            forma.lineTo(cx + w / 2, fondo);
            forma.closeSubpath();
            p.fillPath(forma, barra);
        }
        // Bars that tie for the maximum each carry the amount. The text box is 160 wide whatever
        // the bar's width, so the amount is not limited to its slot.
        if (g.conImporto.at(i)) {
            p.setFont(importi);
            p.setPen(colori::testo());
            p.drawText(QRectF(cx - 80, fondo - h - 4 - 16, 160, 16),
                       Qt::AlignHCenter | Qt::AlignBottom, euro(_punti.at(i).second));
        }
    }
    p.fillRect(QRectF(g.inizio, fondo, g.larghezzaSlot * double(_punti.size()), 1),
               QColor::fromRgba(C.linea));
    p.setFont(etichette);
    p.setPen(grigio());
    for (qsizetype i = 0; i < _punti.size(); ++i) {
        // The step leaves at most ten labels, which may therefore be wider than one slot: 30
        // points show every third.
        if (!g.conEtichetta.at(i)) continue;
        const double cx = g.centro(i);
        p.drawText(QRectF(cx - 100, fondo + 1 + 6, 200, 16), Qt::AlignHCenter | Qt::AlignTop,
                   _punti.at(i).first);
    }
}

// ---- Pagamenti

double quotaPagamento(qint64 cent, qint64 massimo) {
    if (massimo <= 0) return 0;
    // A negative amount becomes 0, which leaves the row with its empty track; 2500 against 10000
    // gives 0.25.
    return std::clamp(double(cent) / double(massimo), 0.0, 1.0);
}

Pagamenti::Pagamenti(QWidget* parent)
    : QWidget(parent),
      _righe(new QVBoxLayout),
      _vuoto(testoVuoto(QStringLiteral("Nessun incasso nel periodo."), this)),
      _coperti(etichetta({}, Testo::didascalia, coloreTestoSecondario, QFont::Normal, this)) {
    setObjectName(QStringLiteral("pagamenti"));
    _coperti->setObjectName(QStringLiteral("include_coperti"));
    auto* colonna = colonnaElenco(this, _vuoto, _righe);
    // Stands outside the rows' nested layout, so emptying the rows leaves this line in place.
    colonna->addWidget(_coperti);
    colonna->addStretch(1);
    _coperti->hide();
}

void Pagamenti::imposta(const Analisi& a) {
    _vuoto->setVisible(a.pagamenti.isEmpty());
    // Handled before the comparison below, because the cover charges can change while the payments
    // stay equal.
    if (a.incassoCopertiCent > 0) {
        _coperti->setText(QStringLiteral("Include coperti: ") + euro(a.incassoCopertiCent) +
                          QStringLiteral(" €"));
        _coperti->show();
    } else {
        _coperti->hide();
    }
    if (a.pagamenti == _mostrati) return;
    _mostrati = a.pagamenti;
    svuota(_righe);
    qint64 massimo = 0;
    // A separate first pass, since each row's share needs the largest amount. Starting from 0
    // means that amounts all below 0 give a maximum of 0 and empty tracks.
    for (const auto& [nome, cent] : a.pagamenti) massimo = std::max(massimo, cent);
    for (const auto& [nome, cent] : a.pagamenti)
        aggiungi(_righe, new RigaPagamento(nome, cent, quotaPagamento(cent, massimo), this));
}

// ---- PiuVenduti

PiuVenduti::PiuVenduti(QWidget* parent)
    : QWidget(parent),
      _righe(new QVBoxLayout),
      _vuoto(testoVuoto(QStringLiteral("Nessuna vendita nel periodo."), this)) {
    setObjectName(QStringLiteral("piu_venduti"));
    colonnaElenco(this, _vuoto, _righe)->addStretch(1);
}

void PiuVenduti::imposta(const Analisi& a) {
    _vuoto->setVisible(a.migliori.isEmpty());
    if (a.migliori == _mostrati) return;
    _mostrati = a.migliori;
    svuota(_righe);
    // One column for every amount, as wide as the widest and a gap after
    // the quantity, so long amounts never run into it.
    // Measured as the label draws it, each digit in its equal cell.
    const QFont fontImporto = RigaVenduto::fontImporto(font());
    int larghezzaImporto = kLarghezzaImporto;
    for (const auto& [descrizione, quantita, cent] : a.migliori) {
        // Rounded up, as a column a fraction of a pixel too narrow could cut the last digit.
        const int testo = static_cast<int>(std::ceil(larghezzaCifre(fontImporto, euro(cent))));
        // The gap is added to the text before comparing, so an amount of 110 widens the column to
        // 110 plus the gap, while one of 40 leaves it at 96 if the gap fits too.
        larghezzaImporto = std::max(larghezzaImporto, testo + spazio::normale);
    }
    for (qsizetype i = 0; i < a.migliori.size(); ++i) {
        const auto& [descrizione, quantita, cent] = a.migliori.at(i);
        // Any change in the list makes all rows anew, so the flag that leaves out the line stays
        // with the row that is really last.
        aggiungi(_righe, new RigaVenduto(descrizione, quantita, cent, larghezzaImporto,
                                         i == a.migliori.size() - 1, this));
    }
}

}  // namespace tavolex::ui::analisi_screen
