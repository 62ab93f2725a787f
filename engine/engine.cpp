// The engine over Qt Widgets: one QApplication, the application library
// loaded and its entry run, a native view widget holding the application's
// root. The application library stays loaded for the life of the process:
// unloading Qt code at exit invites crashes in static destructors.

#include "engine/engine.h"

#include <QApplication>
#include <QChildEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_app.h"

#if defined(_WIN32)
#include <windows.h>

#include <shellscalingapi.h>
#else
#include <dlfcn.h>
#endif

namespace tavolex::engine {

namespace {

constexpr const char* kDefaultEntry = "tavolex_zelto_main";

void failureLine(const QString& what) {
    std::fprintf(stderr, "TAVOLEX Zelto: %s\n", what.toUtf8().constData());
    std::fflush(stderr);
}

QString fromEngineText(const TavolexEngineChar* text) {
    if (text == nullptr) return {};
#if defined(_WIN32)
    return QString::fromWCharArray(text);
#else
    return QString::fromUtf8(text);
#endif
}

// The toolkit's application object, made once with the program's name only:
// the command line changes nothing, Qt's own options (-platform, -style …)
// included. A runner built with the toolkit may have made it already.
void ensureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "tavolex_zelto_app";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

using DefaultEntry = int (*)();
using NamedEntry = int (*)(int argc, const char** argv);

// Loads the library for good; the symbol, or null with the reason in `error`.
void* loadEntry(const QString& path, const QByteArray& symbol, QString& error) {
#if defined(_WIN32)
    // Its dependencies are looked for beside it too, not only beside the program.
    HMODULE module = LoadLibraryExW(reinterpret_cast<const wchar_t*>(path.utf16()), nullptr,
                                    LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        error = QStringLiteral("impossibile caricare %1 (errore %2)")
                    .arg(QDir::toNativeSeparators(path))
                    .arg(GetLastError());
        return nullptr;
    }
    void* entry = reinterpret_cast<void*>(GetProcAddress(module, symbol.constData()));
#else
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        error = QStringLiteral("impossibile caricare %1: %2")
                    .arg(path, QString::fromLocal8Bit(dlerror()));
        return nullptr;
    }
    void* entry = dlsym(module, symbol.constData());
#endif
    if (entry == nullptr) {
        error = QStringLiteral("manca %1 in %2")
                    .arg(QString::fromUtf8(symbol), QDir::toNativeSeparators(path));
    }
    return entry;
}

class Engine;

// The view: a native widget whose child widgets fill it.
class View : public QWidget {
public:
    explicit View(Engine& engine) : _engine(engine) {
        setObjectName(QStringLiteral("tavolexEngineView"));
        setAttribute(Qt::WA_NativeWindow);
    }

    bool hasContent() const {
        for (QObject* child : children()) {
            if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow() && !w->isHidden())
                return true;
        }
        return false;
    }

    void layOut() {
        for (QObject* child : children()) {
            if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
                w->setGeometry(rect());
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    Engine& _engine;
};

struct Registrar {
    TavolexPluginMethodHandler handler = nullptr;
    void* userData = nullptr;
};

class Engine {
public:
    // The engine whose view the application is filling or running in.
    static Engine* current;
    static View* entryView;

    ~Engine() {
        if (current == this) current = nullptr;
    }

    QPointer<View> view;
    int exitCode = 0;
    std::map<std::string, std::unique_ptr<Registrar>> plugins;

    void setNextFrameCallback(TavolexNextFrameCallback callback, void* userData) {
        _nextFrame = callback;
        _nextFrameData = userData;
        if (callback != nullptr) requestFrame();
    }

    // A frame on the next turn of the loop; several requests make one.
    void requestFrame() {
        if (_framePending || view.isNull()) return;
        _framePending = true;
        QTimer::singleShot(0, view.data(), [this] { renderFrame(); });
    }

    // Ends the program: the main window holding the view closes, which
    // releases this engine through the runner.
    void closeMainWindow() {
        if (view.isNull()) return;
#if defined(_WIN32)
        const HWND own = reinterpret_cast<HWND>(view->winId());
        const HWND main = GetAncestor(own, GA_ROOT);
        if (main != nullptr && main != own) PostMessageW(main, WM_CLOSE, 0, 0);
#else
        if (QWidget* main = view->window(); main != view.data()) main->close();
#endif
    }

private:
    void renderFrame() {
        _framePending = false;
        if (view.isNull() || !view->hasContent()) return;
        view->layOut();
        if (view->window()->isVisible()) {
            view->repaint();
        } else {
            // Hidden windows get no paint events: the frame is drawn off screen.
            const qreal ratio = view->devicePixelRatioF();
            QImage frame(view->size() * ratio, QImage::Format_ARGB32_Premultiplied);
            frame.setDevicePixelRatio(ratio);
            view->render(&frame);
        }
        if (auto callback = std::exchange(_nextFrame, nullptr)) callback(_nextFrameData);
    }

    bool _framePending = false;
    TavolexNextFrameCallback _nextFrame = nullptr;
    void* _nextFrameData = nullptr;
};

Engine* Engine::current = nullptr;
View* Engine::entryView = nullptr;

void View::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void View::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (event->added() && event->child()->isWidgetType()) _engine.requestFrame();
}

struct ViewController {
    std::unique_ptr<Engine> engine;
    View* view = nullptr;
};

Engine* asEngine(TavolexEngineRef engine) {
    return reinterpret_cast<Engine*>(engine);
}

ViewController* asController(TavolexViewControllerRef controller) {
    return reinterpret_cast<ViewController*>(controller);
}

enum class Entry { missing, failed, started };

// Loads the application library and runs its entry, which fills the view.
Entry runEntry(Engine& engine, View& view, const TavolexEngineProject& project) {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString library =
        QDir::cleanPath(programFolder.filePath(fromEngineText(project.application_library_path)));
    const QByteArray named =
        project.entry_point != nullptr ? QByteArray(project.entry_point) : QByteArray();
    QString error;
    void* symbol = loadEntry(library, named.isEmpty() ? QByteArray(kDefaultEntry) : named, error);
    if (symbol == nullptr) {
        failureLine(error);
        return Entry::missing;
    }
    Engine::current = &engine;
    Engine::entryView = &view;
    int code = 0;
    if (named.isEmpty()) {
        code = reinterpret_cast<DefaultEntry>(symbol)();
    } else {
        std::vector<const char*> arguments(project.entry_arguments,
                                           project.entry_arguments + project.entry_argument_count);
        arguments.push_back(nullptr);
        code = reinterpret_cast<NamedEntry>(symbol)(project.entry_argument_count, arguments.data());
    }
    Engine::entryView = nullptr;
    if (code != 0) {
        failureLine(QStringLiteral("l'applicazione non è partita (codice %1)").arg(code));
        return Entry::failed;
    }
    return Entry::started;
}

}  // namespace

}  // namespace tavolex::engine

using tavolex::engine::asController;
using tavolex::engine::asEngine;
using tavolex::engine::Engine;
using tavolex::engine::View;
using tavolex::engine::ViewController;

extern "C" {

uint32_t TavolexEngineGetDpiForMonitor(TavolexMonitor monitor) {
#if defined(_WIN32)
    UINT x = 96;
    UINT y = 96;
    if (monitor == nullptr ||
        FAILED(GetDpiForMonitor(static_cast<HMONITOR>(monitor), MDT_EFFECTIVE_DPI, &x, &y)))
        return 96;
    return x;
#else
    auto* screen = static_cast<QScreen*>(monitor);
    if (screen == nullptr) return 96;
    // The toolkit's scale for the screen, as a DPI.
    return static_cast<uint32_t>(qRound(96.0 * screen->devicePixelRatio()));
#endif
}

void TavolexEngineResyncOutputStreams(void) {
#if defined(_WIN32)
    // This library's C runtime keeps its own standard files: point them at
    // the console the runner opened.
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) return;
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) return;
#endif
    std::fflush(stdout);
    std::fflush(stderr);
    std::ios::sync_with_stdio(true);
}

TavolexViewControllerRef TavolexViewControllerCreate(int width, int height,
                                                     const TavolexEngineProject* project) {
    auto* controller = new ViewController;
    if (project == nullptr || project->struct_size < sizeof(TavolexEngineProject)) {
        tavolex::engine::failureLine(QStringLiteral("progetto del motore non valido"));
        return reinterpret_cast<TavolexViewControllerRef>(controller);
    }
    tavolex::engine::ensureApplication();
    auto engine = std::make_unique<Engine>();
    auto* view = new View(*engine);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    view->resize(qRound(width / ratio), qRound(height / ratio));
    engine->view = view;
    const auto entry = tavolex::engine::runEntry(*engine, *view, *project);
    if (entry != tavolex::engine::Entry::started) {
        // Whatever the entry made in the view goes with it.
        delete view;
        view = nullptr;
    }
    // Without its library or entry there is no engine at all.
    if (entry == tavolex::engine::Entry::missing) engine.reset();
    controller->engine = std::move(engine);
    controller->view = view;
    return reinterpret_cast<TavolexViewControllerRef>(controller);
}

TavolexEngineRef TavolexViewControllerGetEngine(TavolexViewControllerRef controller) {
    if (controller == nullptr) return nullptr;
    return reinterpret_cast<TavolexEngineRef>(asController(controller)->engine.get());
}

TavolexViewRef TavolexViewControllerGetView(TavolexViewControllerRef controller) {
    if (controller == nullptr) return nullptr;
    return reinterpret_cast<TavolexViewRef>(asController(controller)->view);
}

TavolexNativeWindow TavolexViewGetNativeWindow(TavolexViewRef view) {
    if (view == nullptr) return 0;
    return static_cast<TavolexNativeWindow>(reinterpret_cast<View*>(view)->winId());
}

TavolexPluginRegistrarRef TavolexEngineGetRegistrarForPlugin(TavolexEngineRef engine,
                                                             const char* plugin_name) {
    if (engine == nullptr || plugin_name == nullptr) return nullptr;
    auto& slot = asEngine(engine)->plugins[plugin_name];
    if (!slot) slot = std::make_unique<tavolex::engine::Registrar>();
    return reinterpret_cast<TavolexPluginRegistrarRef>(slot.get());
}

void TavolexEngineSetNextFrameCallback(TavolexEngineRef engine, TavolexNextFrameCallback callback,
                                       void* user_data) {
    if (engine != nullptr) asEngine(engine)->setNextFrameCallback(callback, user_data);
}

void TavolexViewControllerForceRedraw(TavolexViewControllerRef controller) {
    if (controller == nullptr || !asController(controller)->engine) return;
    Engine& engine = *asController(controller)->engine;
    if (engine.view.isNull()) return;
    engine.view->update();
    engine.requestFrame();
}

int TavolexViewControllerHandleTopLevelWindowProc(TavolexViewControllerRef, TavolexNativeWindow,
                                                  uint32_t, uintptr_t, intptr_t, intptr_t*) {
    // The toolkit receives the messages of its own windows, the view's
    // included: nothing of the main window's is ours to take.
    return 0;
}

void TavolexEngineReloadSystemFonts(TavolexEngineRef engine) {
    if (engine == nullptr || QCoreApplication::instance() == nullptr) return;
    // Every widget measures its texts again.
    for (QWidget* widget : QApplication::allWidgets()) {
        QEvent change(QEvent::ApplicationFontChange);
        QCoreApplication::sendEvent(widget, &change);
    }
}

int TavolexViewControllerDestroy(TavolexViewControllerRef controller) {
    if (controller == nullptr) return 0;
    std::unique_ptr<ViewController> owned(asController(controller));
    int code = 0;
    if (owned->engine) {
        // The application ends with its view: its root, then its services.
        delete owned->engine->view.data();
        code = owned->engine->exitCode;
    }
    return code;
}

void TavolexPluginRegistrarSetMethodHandler(TavolexPluginRegistrarRef registrar,
                                            TavolexPluginMethodHandler handler, void* user_data) {
    if (registrar == nullptr) return;
    auto* r = reinterpret_cast<tavolex::engine::Registrar*>(registrar);
    r->handler = handler;
    r->userData = user_data;
}

void* TavolexEngineAppView(void) {
    return static_cast<QWidget*>(Engine::entryView);
}

void TavolexEngineAppExit(int code) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    // Queued always: the caller's own widgets may go with the view.
    QMetaObject::invokeMethod(
        application,
        [code] {
            if (Engine* engine = Engine::current) {
                engine->exitCode = code;
                engine->closeMainWindow();
            }
        },
        Qt::QueuedConnection);
}

int TavolexEngineAppCallPlugin(const char* plugin, const char* method, const char* argument) {
    Engine* engine = Engine::current;
    if (engine == nullptr || plugin == nullptr) return -1;
    const auto found = engine->plugins.find(plugin);
    if (found == engine->plugins.end() || found->second->handler == nullptr) return -1;
    return found->second->handler(method != nullptr ? method : "",
                                  argument != nullptr ? argument : "", found->second->userData);
}

}  // extern "C"
