/*
 * Puts a Qt widget behind the window operations and keeps one child content fitted to it.
 * OpenWindow drops any earlier window, builds a Surface and ends in the OnWindowCreated hook; from
 * then on Surface turns Qt's close, resize and activation events into calls on its owner. _window
 * and _content are null while there is nothing to act on, so an early resize or activation does
 * nothing.
 */
#include "runner/qt_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <utility>

namespace tavolex::runner {

class QtWindow::Surface : public QWidget {
public:
    explicit Surface(QtWindow& owner) : _owner(owner) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        _owner.Destroyed();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        _owner.FitContent();
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // The event comes on losing activation too; only the gain passes the focus on.
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) _owner.FocusContent();
    }

private:
    QtWindow& _owner;
};

QtWindow::QtWindow() = default;

QtWindow::~QtWindow() {
    // The derived part is already gone here, so TearDown reaches the empty hook of this class; a
    // subclass that needs its own must tear down in its own destructor.
    TearDown();
}

bool QtWindow::OpenWindow(const std::string& title, int x, int y, int width, int height) {
    TearDown();
    QScreen* monitor = QGuiApplication::screenAt(QPoint(x, y));
    if (monitor == nullptr) monitor = QGuiApplication::primaryScreen();
    const unsigned dpi = TavolexEngineGetDpiForMonitor(monitor);
    const WindowRect physical = ScaleToDpi({x, y, width, height}, dpi);

    // The toolkit places windows in its own pixels: the physical ones over
    // the screen's scale.
    const double scale = ScaleForDpi(dpi);
    // With a scale of 1.5, a physical width of 1920 becomes 1280 toolkit pixels.
    auto own = [scale](int value) { return static_cast<int>(std::lround(value / scale)); };
    _window = new Surface(*this);
    _window->setWindowTitle(QString::fromStdString(title));
    _window->setGeometry(own(physical.x), own(physical.y), own(physical.width),
                         own(physical.height));
    // The native window exists from now on, unmapped until Reveal.
    _window->winId();
    return OnWindowCreated();
}

void QtWindow::TearDown() {
    // Runs also when no window is open, as on the first OpenWindow, so an override must bear
    // repeated calls.
    OnWindowDestroyed();
    _content = nullptr;
    delete std::exchange(_window, nullptr);
}

WindowRect QtWindow::ClientRect() const {
    if (_window == nullptr) return {};
    const double ratio = _window->devicePixelRatioF();
    return {0, 0, static_cast<int>(_window->width() * ratio),
            static_cast<int>(_window->height() * ratio)};
}

void QtWindow::HostContent(TavolexNativeWindow content) {
    QWidget* widget = QWidget::find(static_cast<WId>(content));
    if (_window == nullptr || widget == nullptr) return;
    _content = widget;
    // setParent hides the widget, hence the show() below.
    _content->setParent(_window, Qt::Widget);
    FitContent();
    _content->show();
    FocusContent();
}

void QtWindow::SetExitOnClose(bool exitOnClose) {
    _exitOnClose = exitOnClose;
}

bool QtWindow::Reveal() {
    if (_window == nullptr) return false;
    const bool wasVisible = _window->isVisible();
    _window->showNormal();
    return wasVisible;
}

void QtWindow::Destroyed() {
    // Closed means destroyed: the handle is forgotten before the teardown,
    // which must not destroy it a second time while it handles its close.
    QWidget* closed = std::exchange(_window, nullptr);
    TearDown();
    if (_exitOnClose) QCoreApplication::exit(0);
    if (closed != nullptr) {
        closed->hide();
        // Surface::closeEvent is still running on this widget, so its deletion waits for the event
        // loop.
        closed->deleteLater();
    }
}

void QtWindow::FitContent() {
    if (_content != nullptr && _window != nullptr) _content->setGeometry(_window->rect());
}

void QtWindow::FocusContent() {
    if (_content != nullptr) _content->setFocus();
}

}  // namespace tavolex::runner
