/*
 * Turns the shared palette C into a QPalette and a style sheet and puts both on the running
 * application. installaTema applies the look once and ties it to the palette switch. From then on,
 * a call to Aspetto::applica that changes the look rewrites C, raises the version and emits a
 * signal, whose handler rebuilds the theme and repaints the widgets. C is global state, so it must
 * hold the new palette before that signal goes out.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QWidget>

namespace tavolex::ui {

PaletteZelto C = paletteBlu;

namespace {

const QString chiaveBlu = QStringLiteral("blu");
const QString chiaveRadoruderu = QStringLiteral("radoruderu");
const QString chiavePersonalizzato = QStringLiteral("personalizzato");
// Stands in when the custom key comes with a missing or malformed colour.
constexpr QRgb colorePredefinito = 0xFF2A9D8F;

// Gives #rrggbb and drops the alpha, the form the style sheet placeholders are replaced with.
QString hex(QRgb c) {
    return QColor(c).name(QColor::HexRgb);
}

}  // namespace

StileTitolo titolo(Testo dimensione, QRgb color) {
    return titolo(dimensione.px, color);
}

StileTitolo titolo(int dimensione, QRgb color) {
    QFont font(QStringLiteral("Bricolage Grotesque"));
    font.setWeight(QFont::Bold);
    font.setPixelSize(dimensione);
    // The line height is 1.1 times the pixel size: a 20 px heading gets 22.
    return {font, QColor(color), 1.1 * dimensione};
}

Tema temaTavolex() {
    const QColor bianco(Qt::white);
    const QColor testo(coloreTesto);
    QPalette p;
    // Active and inactive get the same colours, so a window looks the same after losing the focus.
    for (auto gruppo : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(gruppo, QPalette::Window, QColor(C.fondo));
        p.setColor(gruppo, QPalette::Base, bianco);
        p.setColor(gruppo, QPalette::Button, bianco);
        p.setColor(gruppo, QPalette::AlternateBase, QColor(C.fondoScuro));
        p.setColor(gruppo, QPalette::Highlight, QColor(C.petrolio));
        p.setColor(gruppo, QPalette::HighlightedText, bianco);
        p.setColor(gruppo, QPalette::Link, QColor(C.petrolio));
        p.setColor(gruppo, QPalette::Text, testo);
        p.setColor(gruppo, QPalette::WindowText, testo);
        p.setColor(gruppo, QPalette::ButtonText, testo);
        p.setColor(gruppo, QPalette::PlaceholderText, QColor(coloreTestoSecondario));
        p.setColor(gruppo, QPalette::ToolTipBase, QColor(C.notte));
        p.setColor(gruppo, QPalette::ToolTipText, QColor(C.grigioMenu));
    }
    // Disabled controls: the text colour at 38 %, as the filled buttons do.
    QColor spento = testo;
    spento.setAlphaF(0.38f);
    p.setColor(QPalette::Disabled, QPalette::Window, QColor(C.fondo));
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(C.fondoScuro));
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(C.fondoScuro));
    for (auto ruolo : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, ruolo, spento);
    }

    // Fonts stay out of the sheet: a font there would override the setFont()
    // of every heading.
    QString foglio = QStringLiteral(R"(
QMainWindow, QDialog { background-color: %fondo; }
QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox {
    background-color: #ffffff; color: %testo; border: 1px solid %linea; border-radius: 10px;
    padding: %ridottopx %comodopx; selection-background-color: %petrolio; selection-color: #ffffff;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
    border: 2px solid %petrolio;
}
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QAbstractSpinBox:disabled,
QComboBox:disabled { background-color: %fondoScuro; }
QAbstractItemView { background-color: #ffffff; border: 1px solid %linea;
    selection-background-color: %petrolioVelo; selection-color: %testo; }
QComboBox::drop-down { border: none; width: 32px; }
QComboBox::down-arrow { image: url(:/icons/freccia_giu.png); width: 20px; height: 20px; }
QMenu { background-color: #ffffff; border: 1px solid %linea; }
QMenu::item:selected { background-color: %petrolioVelo; color: %testo; }
QToolTip { background-color: %notte; color: %grigioMenu; border: none; padding: %ridottopx; }
QProgressBar { background-color: %fondoScuro; border: none; border-radius: 3px; }
QProgressBar::chunk { background-color: %petrolio; border-radius: 3px; }
QScrollBar:vertical { background: transparent; width: 8px; }
QScrollBar:horizontal { background: transparent; height: 8px; }
QScrollBar::handle { background-color: %linea; border-radius: 4px; min-height: 24px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)");
    // Longer names first, so that %petrolio does not eat %petrolioVelo.
    const std::pair<QString, QRgb> colori[] = {
        {QStringLiteral("%petrolioVelo"), C.petrolioVelo},
        {QStringLiteral("%petrolio"), C.petrolio},
        {QStringLiteral("%notte"), C.notte},
        {QStringLiteral("%grigioMenu"), C.grigioMenu},
        {QStringLiteral("%fondoScuro"), C.fondoScuro},
        {QStringLiteral("%fondo"), C.fondo},
        {QStringLiteral("%linea"), C.linea},
        {QStringLiteral("%testo"), coloreTesto},
    };
    // Plain text replacement in table order: a new placeholder whose name begins with an existing
    // one must go above it.
    for (const auto& [nome, colore] : colori) foglio.replace(nome, hex(colore));
    // Only the name is replaced, so the px written after it in the sheet stays and completes the
    // length.
    foglio.replace(QStringLiteral("%ridotto"), QString::number(spazio::ridotto));
    foglio.replace(QStringLiteral("%comodo"), QString::number(spazio::comodo));
    return {p, foglio.trimmed()};
}

void applicaTema() {
    const Tema tema = temaTavolex();
    QApplication::setPalette(tema.palette);
    // Setting the sheet re-polishes every widget, top-level overlays included.
    qApp->setStyleSheet(tema.foglioStile);
    // Widgets that paint straight from C depend on neither the palette nor the sheet, so they are
    // asked to repaint explicitly.
    const auto tutti = QApplication::allWidgets();
    for (QWidget* w : tutti) w->update();
}

void installaTema() {
    // Fusion follows the palette on every platform; the native Windows styles
    // ignore most of it.
    if (QStyle* stile = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // The application takes ownership of the style, so it is not deleted here.
        QApplication::setStyle(stile);
    }
    QFont font(QStringLiteral("Figtree"));
    font.setPixelSize(Testo::secondario.px);
    QApplication::setFont(font);
    applicaTema();
    // Once per application object, however often this is called.
    static QPointer<QCoreApplication> seguita;
    // The pointer clears itself when the application object is destroyed, so a later application
    // gets its own connection, while a second call under the same one adds none. Without this
    // check each extra call would rebuild the theme once more per palette change.
    if (seguita != qApp) {
        // With qApp as context the connection ends with the application, although the static
        // Aspetto can outlive it.
        QObject::connect(&Aspetto::istanza(), &Aspetto::versioneChanged, qApp,
                         [] { applicaTema(); });
        seguita = qApp;
    }
}

Aspetto& Aspetto::istanza() {
    static Aspetto aspetto;
    return aspetto;
}

// The starting key matches the palette C is initialised with, so applying blu first changes
// nothing and emits nothing.
Aspetto::Aspetto(QObject* parent) : QObject(parent), _chiave(chiaveBlu) {}

// Accepts exactly # and six hex digits, in either case, with blanks around them allowed. A missing
// value becomes an empty string and fails the match like any malformed one.
std::optional<QRgb> Aspetto::coloreDaHex(const std::optional<QString>& testo) {
    static const QRegularExpression forma(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    const QString t = testo.value_or(QString()).trimmed();
    if (!forma.match(t).hasMatch()) return std::nullopt;
    const uint n = t.mid(1).toUInt(nullptr, 16);
    // #2A9D8F splits into 42, 157 and 143; qRgb adds full opacity.
    return qRgb((n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
}

// Works without touching C or any object's state. The colour matters only with the custom key, and
// an unknown key gives the blue palette.
PaletteZelto Aspetto::paletteDa(const QString& chiave, const std::optional<QString>& colore) {
    if (chiave == chiaveRadoruderu) return paletteRadoruderu;
    if (chiave == chiavePersonalizzato) {
        return PaletteZelto::daColore(coloreDaHex(colore).value_or(colorePredefinito));
    }
    return paletteBlu;
}

void Aspetto::applica(const std::optional<QString>& chiave, const std::optional<QString>& colore) {
    QString nuovaChiave = chiave.value_or(QString());
    if (nuovaChiave != chiaveRadoruderu && nuovaChiave != chiaveBlu &&
        nuovaChiave != chiavePersonalizzato) {
        // A missing or unknown key is stored as blu, so chiave() returns one of the three known
        // keys.
        nuovaChiave = chiaveBlu;
    }
    std::optional<QString> nuovoColore = _colore;
    // An invalid or missing colour keeps the previous one, so it survives a switch to another
    // palette and back. Trimming and lower case make " #2A9D8F " and "#2a9d8f" compare equal
    // below.
    if (coloreDaHex(colore)) nuovoColore = colore->trimmed().toLower();

    // The colour counts only while the custom key is chosen: with blu already current, blu plus a
    // different colour returns here and that colour is not stored.
    if (nuovaChiave == _chiave && (nuovaChiave != chiavePersonalizzato || nuovoColore == _colore)) {
        return;
    }
    _chiave = nuovaChiave;
    _colore = nuovoColore;
    // C is rewritten before the signal because applicaTema, connected to it, reads C straight
    // away; emitting first would rebuild the old look.
    C = paletteDa(_chiave, _colore);
    ++_versione;
    Q_EMIT versioneChanged(_versione);
}

}  // namespace tavolex::ui
