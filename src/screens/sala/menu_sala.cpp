/*
 * Builds a button that opens a pop-up of room actions, along with the custom rows shown in it. The
 * constructor fills one QMenu through aggiungi, which wraps each row in a QWidgetAction; a click
 * on the button runs apri, which places and shows that menu. Clicking a row triggers its action,
 * whose handler hides the menu before calling the callback taken from AzioniSala. The room name
 * goes into the row texts at construction, so the rows keep the name the button was built with.
 */
#include "screens/sala/menu_sala.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QWidgetAction>
#include <algorithm>
#include <optional>
#include <utility>

#include "ui/colori_kit.h"
#include "ui/theme.h"
#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

// One entry of the menu: its own row, so it can carry its own colour, which
// a plain menu action cannot. A tap or Enter/Space triggers the action.
class RigaMenu : public QAbstractButton {
public:
    RigaMenu(const QString& testo, std::optional<QRgb> colore, QWidget* parent = nullptr)
        : QAbstractButton(parent), _colore(colore) {
        setText(testo);
        setAccessibleName(testo);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        QFont f = font();
        f.setPixelSize(Testo::evidenza.px);
        setFont(f);
        setMinimumHeight(48);
    }

    // A 100 px text asks for 100 + 32 + 16 = 148 px; the 32 is the side padding that paintEvent
    // leaves.
    QSize sizeHint() const override {
        // A little slack: the menu's frame takes some of the width it gives.
        return {fontMetrics().horizontalAdvance(text()) + 2 * 16 + 16, 48};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), colori::bianco());
        // Pressed, focused and hovered rows share one highlight, so moving by keyboard looks the
        // same as pointing.
        if (isDown() || hasFocus() || underMouse()) p.fillRect(rect(), colori::premuto());
        p.setPen(QColor::fromRgba(_colore.value_or(coloreTesto)));
        p.setFont(font());
        // The 32 px taken off the elision width are the two 16 px insets of the rectangle; change
        // them together, or long names get cut without an ellipsis.
        p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width() - 32));
    }

    // click() runs on the key press, for Enter as for Space, without waiting for the release.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Space) {
            event->accept();
            click();
            return;
        }
        // Escape and the arrows are the menu's.
        event->ignore();
    }

    // paintEvent reads underMouse(), so the row is repainted when the pointer comes and goes.
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    // Empty means the normal text colour.
    std::optional<QRgb> _colore;
};

}  // namespace

MenuSala::MenuSala(const QString& nomeSala, AzioniSala azioni, QWidget* parent)
    : QAbstractButton(parent), _menu(new QMenu(this)) {
    setObjectName(QStringLiteral("menu_sala"));
    setText(QStringLiteral("Sala"));
    setToolTip(QStringLiteral("Sala"));
    setAccessibleName(QStringLiteral("Sala"));
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(Testo::corpo.px);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    _menu->setObjectName(QStringLiteral("menu_sala_voci"));
    // A fixed neutral edge, so the white menu stands out on white tiles.
    _menu->setStyleSheet(
        QStringLiteral("QMenu { background: %1; border: 1px solid %2; padding: %3px 0; }")
            .arg(colori::bianco().name(), QColor::fromRgba(colori::kBordoNeutro).name())
            .arg(spazio::stretto));
    const QString nome = QStringLiteral("\"") + nomeSala + QStringLiteral("\"");
    // The order of these calls is the order of the rows on screen and in voci().
    aggiungi(QStringLiteral("Nuova sala"), std::nullopt, std::move(azioni.nuova));
    aggiungi(QStringLiteral("Rinomina ") + nome, std::nullopt, std::move(azioni.rinomina));
    aggiungi(QStringLiteral("Elimina ") + nome, colori::kErrore, std::move(azioni.elimina));
    connect(this, &QAbstractButton::clicked, this, &MenuSala::apri);
}

// The action is a child of the menu and takes over the row as its default widget, so neither is
// deleted here. An empty `azione` gives a row that only closes the menu.
void MenuSala::aggiungi(const QString& testo, std::optional<QRgb> colore,
                        std::function<void()> azione) {
    auto* voce = new QWidgetAction(_menu);
    voce->setText(testo);
    auto* riga = new RigaMenu(testo, colore);
    voce->setDefaultWidget(riga);
    _menu->addAction(voce);
    // The menu closes first, then the action runs (it may open a card).
    connect(riga, &QAbstractButton::clicked, voce, &QAction::trigger);
    connect(voce, &QAction::triggered, this, [this, azione = std::move(azione)] {
        _menu->hide();
        if (azione) azione();
    });
}

// The cast holds because aggiungi puts only RigaMenu rows in the menu; a widget action with
// another kind of widget would break it.
QList<QAbstractButton*> MenuSala::voci() const {
    QList<QAbstractButton*> righe;
    for (QAction* a : _menu->actions()) {
        if (auto* w = qobject_cast<QWidgetAction*>(a)) {
            righe << static_cast<QAbstractButton*>(w->defaultWidget());
        }
    }
    return righe;
}

void MenuSala::apri() {
    // Under the button, its right edge kept inside the window.
    const int larghezza = _menu->sizeHint().width();
    // Works in global coordinates. With the window from 0 to 360, a 200 px menu and the button at
    // 180, the left edge becomes min(180, 360 - 200 - 8) = 152. The max comes last, so a menu
    // wider than the window starts at the window's left edge.
    const int destraFinestra = window()->mapToGlobal(QPoint(window()->width(), 0)).x();
    QPoint dove = mapToGlobal(QPoint(0, height() + 4));
    dove.setX(std::max(window()->mapToGlobal(QPoint(0, 0)).x(),
                       std::min(dove.x(), destraFinestra - larghezza - 8)));
    // popup(), not exec(): nothing waits here, and the lock layer can close it.
    _menu->popup(dove);
}

QSize MenuSala::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 16 + 20 + 12, kBersaglioMinimo};
}

QSize MenuSala::minimumSizeHint() const {
    return {kBersaglioMinimo * 2, kBersaglioMinimo};
}

void MenuSala::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 px so the 1.5 px outline is not clipped at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(QColor::fromRgba(C.linea), 1.5));
    p.setBrush(isDown() ? QColor::fromRgba(C.fondoScuro) : colori::bianco());
    p.drawRoundedRect(r, 12, 12);
    const QColor colore = QColor::fromRgba(coloreTesto);
    p.setPen(colore);
    p.setFont(font());
    const int larghezzaTesto = fontMetrics().horizontalAdvance(text());
    // Centres text, 4 px gap and 10 px arrow as one group: at width 100 with a 40 px text, x is 23
    // and the arrow spans 67 to 77, leaving 23 on the right.
    const double x = (width() - larghezzaTesto - 4 - 10) / 2.0;
    p.drawText(QRectF(x, 0, larghezzaTesto + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
    // The drop-down arrow.
    const double ax = x + larghezzaTesto + 4;
    const double ay = height() / 2.0 - 2;
    QPainterPath freccia;
    freccia.moveTo(ax, ay);
    freccia.lineTo(ax + 10, ay);
    freccia.lineTo(ax + 5, ay + 5);
    freccia.closeSubpath();
    p.setPen(Qt::NoPen);
    p.fillPath(freccia, colore);
}

}  // namespace tavolex::ui
