// A stand-in application library for the runner's tests: it fills the
// engine's view with a plain root and reports on stdout what it sees of the
// main window, natively (xwininfo) where a real display is there. Told what
// to do by TAVOLEX_STUB: "chiudi" (default) closes the window as a person
// would, "codice=N" ends the program with N through the engine,
// "radice_fallisce" makes the entry fail, "plugin" calls the plug-ins.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "engine/engine_app.h"

namespace {

void riga(const QString& testo) {
    std::printf("%s\n", testo.toUtf8().constData());
    std::fflush(stdout);
}

QString comando() {
    return QString::fromUtf8(qgetenv("TAVOLEX_STUB"));
}

// The main window as the X server knows it, one "NATIVA" line per fact.
void nativa(const QWidget& finestra) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return;
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"),
                   {QStringLiteral("-id"), QString::number(finestra.winId())});
    if (!xwininfo.waitForFinished(5000)) {
        riga(QStringLiteral("NATIVA errore"));
        return;
    }
    for (const QString& r : QString::fromUtf8(xwininfo.readAllStandardOutput()).split('\n')) {
        const QString t = r.trimmed();
        if (t.startsWith(QStringLiteral("xwininfo:")) || t.startsWith(QStringLiteral("Absolute")) ||
            t.startsWith(QStringLiteral("Width:")) || t.startsWith(QStringLiteral("Height:")) ||
            t.startsWith(QStringLiteral("Map State:")))
            riga(QStringLiteral("NATIVA ") + t);
    }
}

void guardaMostrata(QWidget* radice, int tentativi);

class Radice : public QWidget {
public:
    explicit Radice(QWidget* vista) : QWidget(vista) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(0x1e, 0x6b, 0x47));
        if (_dipinta) return;
        _dipinta = true;
        // The engine's first frame: the main window must not show yet.
        riga(QStringLiteral("PRIMO_DISEGNO visibile=%1")
                 .arg(window()->isVisible() ? QStringLiteral("sì") : QStringLiteral("no")));
        nativa(*window());
        QTimer::singleShot(0, this, [this] { guardaMostrata(this, 0); });
    }

private:
    bool _dipinta = false;
};

void agisci(QWidget* radice) {
    const QString c = comando();
    if (c.contains(QStringLiteral("plugin"))) {
        riga(QStringLiteral("PLUGIN vuoto %1")
                 .arg(TavolexEngineAppCallPlugin("url_launcher", "launch", "")));
        riga(QStringLiteral("PLUGIN file %1")
                 .arg(TavolexEngineAppCallPlugin("url_launcher", "launch", "file:///etc/passwd")));
        riga(QStringLiteral("PLUGIN metodo %1")
                 .arg(TavolexEngineAppCallPlugin("url_launcher", "altro", "https://x.invalid")));
        riga(QStringLiteral("PLUGIN nessuno %1")
                 .arg(TavolexEngineAppCallPlugin("nessuno", "launch", "")));
    }
    const int codice = c.indexOf(QStringLiteral("codice="));
    if (codice >= 0) {
        TavolexEngineAppExit(c.mid(codice + 7).section(',', 0, 0).toInt());
        return;
    }
    radice->window()->close();
}

// Waits, bounded, for the window to be on screen, reports it, then acts.
void guardaMostrata(QWidget* radice, int tentativi) {
    QWidget* finestra = radice->window();
    const bool esposta = finestra->windowHandle() && finestra->windowHandle()->isExposed();
    if (!finestra->isVisible() || !esposta) {
        if (tentativi > 2000) {
            riga(QStringLiteral("SCADUTO"));
            TavolexEngineAppExit(3);
            return;
        }
        QTimer::singleShot(5, radice,
                           [radice, tentativi] { guardaMostrata(radice, tentativi + 1); });
        return;
    }
    riga(QStringLiteral("MOSTRATA %1 %2x%3")
             .arg(finestra->windowTitle())
             .arg(finestra->width())
             .arg(finestra->height()));
    riga(QStringLiteral("RADICE %1x%2").arg(radice->width()).arg(radice->height()));
    nativa(*finestra);
    agisci(radice);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int tavolex_zelto_main(void) {
    auto* vista = static_cast<QWidget*>(TavolexEngineAppView());
    riga(QStringLiteral("ENTRATA vista=%1")
             .arg(vista ? QStringLiteral("sì") : QStringLiteral("no")));
    if (vista == nullptr) return 1;
    auto* radice = new Radice(vista);
    radice->show();
    if (comando().contains(QStringLiteral("radice_fallisce"))) return 2;
    return 0;
}
