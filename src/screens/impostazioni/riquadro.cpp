/*
 * Draws and lays out the small widgets that settings cards are built from: frame, value cell,
 * loading placeholder, status line, and the row that joins a status line to its button. That row
 * has no layout object: it measures its two children itself and places them side by side or
 * stacked. Measuring and placing share the same width test and the same text height, so a change
 * to one must be made in the other. Two helper functions build a labelled field and rename a
 * button.
 */
#include "screens/impostazioni/riquadro.h"

#include <QEvent>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/asincrono.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

constexpr int kRaggio = 12;
constexpr int kImbottitura = spazio::largo;

}  // namespace

// ---- _Riquadro

_Riquadro::_Riquadro(QWidget* contenuto, QWidget* parent) : QWidget(parent), _contenuto(contenuto) {
    setObjectName(QStringLiteral("riquadro"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(kImbottitura, kImbottitura, kImbottitura, kImbottitura);
    colonna->setSpacing(0);
    colonna->addWidget(contenuto);
}

// The frame is painted on the widget itself, behind the content, which the layout keeps
// kImbottitura away from each edge.
void _Riquadro::paintEvent(QPaintEvent*) {
    QPainter p(this);
    disegnaRiquadro(p, rect(), kRaggio, colori::bianco(), QColor::fromRgba(C.linea));
}

// ---- _Cella

_Cella::_Cella(const QString& testo, std::function<void()> azione, bool chiusa, QWidget* parent)
    : QAbstractButton(parent), _azione(std::move(azione)), _chiusa(chiusa) {
    setTesto(testo);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(Testo::corpo.px);
    f.setBold(true);
    setFont(f);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The lambda reads _azione at the moment of the click, so setAzione takes effect without a new
    // connection, and an empty action makes the tap do nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_azione) _azione();
    });
}

void _Cella::setTesto(const QString& testo) {
    setText(testo);
    setAccessibleName(testo);
    update();
}

void _Cella::setChiusa(bool chiusa) {
    if (_chiusa == chiusa) return;
    _chiusa = chiusa;
    update();
}

QSize _Cella::sizeHint() const {
    // Ten pixels are kept on each side of the text: text 80 wide asks for 100, while text 30 wide
    // gives 50 and is raised to 56.
    return {std::max(56, fontMetrics().horizontalAdvance(text()) + 2 * 10), kBersaglioMinimo};
}

// A layout may squeeze the cell below its text's width; paintEvent then shrinks the text to cope.
QSize _Cella::minimumSizeHint() const {
    return {56, kBersaglioMinimo};
}

void _Cella::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor fondo = _chiusa ? QColor::fromRgba(C.fondoScuro) : colori::bianco();
    const QColor bordo = QColor::fromRgba(_chiusa ? C.linea : colori::kBordoNeutro);
    disegnaRiquadro(p, rect(), 10, fondo, bordo);
    // The pressed tint goes over the background but before the text, so the text stays on top of
    // it.
    if (isDown()) disegnaRiquadro(p, rect(), 10, colori::premuto());
    // The text shrinks until it fits the width, never below 8 px.
    QFont f = font();
    const int spazio = width() - 2 * 6;
    // The first pass tests the font's own size, so text that already fits is not shrunk. The last
    // size tried is 9 px, and it is kept even when the text is still too wide.
    for (int px = f.pixelSize(); px > 8; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(text()) <= spazio) break;
    }
    p.setFont(f);
    p.setPen(_chiusa ? colori::testoSecondario() : colori::testo());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- _Attesa

_Attesa::_Attesa(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("attesa"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    _barra = new QProgressBar(this);
    _barra->setObjectName(QStringLiteral("barra_attesa"));
    // An empty range is how QProgressBar is told to show a busy animation instead of a percentage.
    _barra->setRange(0, 0);
    _barra->setTextVisible(false);
    _barra->setFixedHeight(4);
    colonna->addWidget(_barra);
    _errore = etichetta({}, Testo::secondario, colori::kErrore);
    _errore->setObjectName(QStringLiteral("errore_attesa"));
    _errore->setWordWrap(true);
    _errore->hide();
    colonna->addWidget(_errore);
}

// Nothing here brings the bar back, so after a failure the widget stays in its error state until
// its owner hides it.
void _Attesa::fallita(const Errore& errore) {
    _barra->hide();
    mostraErroreIn(_errore, errore);
}

// ---- _RigaStato

_RigaStato::_RigaStato(const QString& nome, QWidget* parent) : QLabel(parent) {
    setObjectName(nome);
    setWordWrap(true);
    QFont f = font();
    f.setPixelSize(Testo::secondario.px);
    setFont(f);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void _RigaStato::mostra(const QString& testo, bool errore) {
    // Empty text never counts as an error, so clearing the line also resets errore().
    _errore = errore && !testo.isEmpty();
    QPalette p = palette();
    p.setColor(QPalette::WindowText, _errore ? colori::errore() : colori::successo());
    setPalette(p);
    setText(testo);
    // Only a collapsible line controls its own visibility here; for a line inside a _RigaAzione,
    // _disponi decides it as well.
    if (_comprimibile) setVisible(!testo.isEmpty());
}

void _RigaStato::setComprimibile(bool comprimibile) {
    _comprimibile = comprimibile;
    setVisible(!comprimibile || !text().isEmpty());
}

void _RigaStato::mostraErrore(const Errore& errore) {
    mostra(testoPerUtente(QStringLiteral("impostazioni"), errore), true);
}

// ---- _RigaAzione

namespace {

constexpr int kSpazioRiga = spazio::medio;
constexpr int kLineaMinima = 200;

}  // namespace

// The row becomes the parent of both widgets and so owns them. Having no layout, it must position
// them itself in _disponi.
_RigaAzione::_RigaAzione(_RigaStato* stato, QAbstractButton* bottone, QWidget* parent)
    : QWidget(parent), _stato(stato), _bottone(bottone) {
    _stato->setParent(this);
    _bottone->setParent(this);
    QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
}

// With a button 120 wide, the row stacks when it is narrower than 320 plus the gap, because the
// line would then get less than 200.
bool _RigaAzione::_stretta(int larghezza) const {
    return larghezza - _bottone->sizeHint().width() - kSpazioRiga < kLineaMinima;
}

// Zero stands for "no text" and lets the stacked arrangement drop both the line and its gap. The
// lower bound of 1 keeps the measured width positive when the row has no width yet.
int _RigaAzione::_altezzaStato(int larghezza) const {
    if (_stato->text().isEmpty()) return 0;
    return _stato->heightForWidth(std::max(1, larghezza));
}

int _RigaAzione::heightForWidth(int larghezza) const {
    const int bottone = _bottone->sizeHint().height();
    if (_stretta(larghezza)) {
        const int stato = _altezzaStato(larghezza);
        return (stato > 0 ? stato + 8 : 0) + bottone;
    }
    const int linea = larghezza - _bottone->sizeHint().width() - kSpazioRiga;
    return std::max({bottone, kBersaglioMinimo, _altezzaStato(linea)});
}

QSize _RigaAzione::sizeHint() const {
    const int larghezza = _bottone->sizeHint().width() + kSpazioRiga + 2 * kLineaMinima;
    return {larghezza, heightForWidth(larghezza)};
}

// The minimum width counts the button alone, so a layout can make the row narrow enough to stack.
QSize _RigaAzione::minimumSizeHint() const {
    return {_bottone->minimumSizeHint().width(), _bottone->sizeHint().height()};
}

bool _RigaAzione::event(QEvent* event) {
    // A new text in the line, a new label on the button: measure again.
    if (event->type() == QEvent::LayoutRequest) {
        // The parent is asked to measure again, and the children are placed at once too, since an
        // unchanged row size would bring no resizeEvent.
        updateGeometry();
        _disponi();
    }
    return QWidget::event(event);
}

void _RigaAzione::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _disponi();
}

void _RigaAzione::_disponi() {
    const int larghezza = width();
    // The clamp matters only when stacked: side by side, the row is already wider than the button,
    // the gap and 200 pixels together.
    const QSize bottone(std::min(_bottone->sizeHint().width(), larghezza),
                        _bottone->sizeHint().height());
    if (_stretta(larghezza)) {
        const int stato = _altezzaStato(larghezza);
        _stato->setVisible(stato > 0);
        _stato->setGeometry(0, 0, larghezza, stato);
        _bottone->setGeometry(larghezza - bottone.width(), stato > 0 ? stato + 8 : 0,
                              bottone.width(), bottone.height());
        return;
    }
    const int linea = larghezza - bottone.width() - kSpazioRiga;
    // The stacked arrangement may have hidden an empty line, so it is shown again here.
    _stato->setVisible(true);
    _stato->setGeometry(0, 0, linea, height());
    _bottone->setGeometry(larghezza - bottone.width(), (height() - bottone.height()) / 2,
                          bottone.width(), bottone.height());
}

// ---- fields

QWidget* _campo(const QString& etichettaCampo, QWidget* campo, const QString& aiuto) {
    auto* blocco = new QWidget;
    auto* colonna = new QVBoxLayout(blocco);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::stretto);
    auto* nome =
        etichetta(etichettaCampo, Testo::didascalia, colori::kTestoSecondario, QFont::DemiBold);
    nome->setBuddy(campo);
    colonna->addWidget(nome);
    // A name the caller has already given the field is kept.
    if (campo->accessibleName().isEmpty()) campo->setAccessibleName(etichettaCampo);
    // This only raises the minimum: a field that asks for 60 keeps 60, one that asks for 30 gets
    // 48.
    campo->setMinimumHeight(std::max(campo->minimumHeight(), 48));
    colonna->addWidget(campo);
    if (!aiuto.isEmpty()) {
        auto* riga = etichetta(aiuto, Testo::piccolo, colori::kTestoSecondario);
        riga->setWordWrap(true);
        colonna->addWidget(riga);
    }
    return blocco;
}

void _scrivi(QAbstractButton* bottone, const QString& testo) {
    bottone->setText(testo);
    bottone->setAccessibleName(testo);
    // Inside a _RigaAzione this reaches the row as a LayoutRequest, so a longer label can switch
    // it to the stacked arrangement.
    bottone->updateGeometry();
    bottone->update();
}

}  // namespace tavolex::ui
