#include "ui/campo_modulo.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"

namespace tavolex::ui {

namespace {

constexpr int kAltezzaCampo = 48;

// Selects the field's text on its first tap since it took the focus.
class ScriviSopra : public QObject {
public:
    explicit ScriviSopra(QLineEdit* campo) : QObject(campo), _campo(campo) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::FocusIn:
                _primo = true;
                // A tap's own press places the cursor after this: its release
                // selects instead.
                if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
                    _campo->selectAll();
                break;
            case QEvent::MouseButtonRelease:
                if (_primo && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                    _primo = false;
                    // A drag that chose part of the text keeps its choice.
                    if (!_campo->hasSelectedText()) _campo->selectAll();
                }
                break;
            case QEvent::KeyPress:
            case QEvent::FocusOut:
                _primo = false;
                break;
            default:
                break;
        }
        return false;
    }

private:
    QLineEdit* _campo;
    bool _primo = false;
};

QLineEdit* nuovaRiga(const QString& testo) {
    auto* riga = new QLineEdit(testo);
    riga->setMinimumHeight(kAltezzaCampo);
    return riga;
}

}  // namespace

CampoModulo::CampoModulo(const QString& etichetta, const QString& testo, const QString& aiuto,
                         QWidget* parent)
    : CampoModulo(etichetta, nuovaRiga(testo), aiuto, parent) {
    _riga = static_cast<QLineEdit*>(_editor);
}

CampoModulo::CampoModulo(const QString& testoEtichetta, QWidget* editor, const QString& aiuto,
                         QWidget* parent)
    : QWidget(parent),
      _etichetta(ui::etichetta(testoEtichetta, Testo::didascalia, colori::kTestoSecondario,
                               QFont::DemiBold)),
      _editor(editor),
      _sotto(ui::etichetta(aiuto, Testo::piccolo, colori::kTestoSecondario)),
      _aiuto(aiuto) {
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::stretto);
    _etichetta->setParent(this);
    _editor->setParent(this);
    _sotto->setParent(this);
    // A long label wraps rather than widening a narrow row.
    aCapo(_etichetta);
    aCapo(_sotto);
    _editor->setAccessibleName(testoEtichetta);
    colonna->addWidget(_etichetta);
    colonna->addWidget(_editor);
    colonna->addWidget(_sotto);
    colora(_sotto, [this] { return coloreSotto(); });
    mostraSotto();
}

QString CampoModulo::etichetta() const {
    return _etichetta->text();
}

void CampoModulo::setEtichetta(const QString& testo) {
    _etichetta->setText(testo);
    _editor->setAccessibleName(testo);
}

void scriviSopra(QLineEdit* campo) {
    campo->installEventFilter(new ScriviSopra(campo));
}

void CampoModulo::setErrore(const QString& messaggio) {
    _errore = messaggio;
    mostraSotto();
}

QColor CampoModulo::coloreSotto() const {
    return _errore.isEmpty() ? colori::testoSecondario() : colori::errore();
}

void CampoModulo::mostraSotto() {
    const bool errore = !_errore.isEmpty();
    // The euro sign never wraps away from its amount onto a line of its own.
    const QString sotto = euroUnito(errore ? _errore : _aiuto);
    _sotto->setText(sotto);
    QPalette colore = _sotto->palette();
    colore.setColor(QPalette::WindowText, coloreSotto());
    _sotto->setPalette(colore);
    QFont f = _sotto->font();
    f.setPixelSize((errore ? Testo::didascalia : Testo::piccolo).px);
    f.setWeight(errore ? QFont::DemiBold : QFont::Normal);
    _sotto->setFont(f);
    // A word wider than a narrow column (an amount with its sign) would be
    // cut at its edge: the field is at least as wide as the longest.
    int parola = 1;
    const QFontMetrics metriche(f);
    for (const QString& p : sotto.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        parola = std::max(parola, metriche.horizontalAdvance(p) + 1);
    _sotto->setMinimumWidth(parola);
    _sotto->setVisible(!_sotto->text().isEmpty());
}

}  // namespace tavolex::ui
