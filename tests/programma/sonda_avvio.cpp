// The program as the restaurant runs it (the same runner code, engine and
// application library), watched from inside for the black-box start tests
// and the first-frame benchmark. It reports on stdout what a person would
// see, then closes the window or answers the failure box as a person would.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "runner/run_qt.h"

namespace {

QElapsedTimer orologio;
qint64 applicazioneMs = -1;
qint64 entrataMs = -1;
qint64 primoFrameMs = -1;

void riga(const QString& testo) {
    std::printf("%s\n", testo.toUtf8().constData());
    std::fflush(stdout);
}

// The runner's main window once it shows.
QWidget* finestraPrincipale() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !qobject_cast<QMessageBox*>(w) &&
            w->windowTitle() == QStringLiteral("TAVOLEX Zelto"))
            return w;
    }
    return nullptr;
}

// Notes the first paint on screen of the main window or of anything inside
// it (the engine's frame drawn off screen before the window shows is not one).
// Also notes when the application's entry starts filling the engine's view,
// right after the engine has loaded the application library.
class PrimoFrame : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (entrataMs < 0 && evento->type() == QEvent::ChildAdded &&
            oggetto->objectName() == QStringLiteral("tavolexEngineView"))
            entrataMs = orologio.elapsed();
        if (primoFrameMs < 0 && evento->type() == QEvent::Paint) {
            auto* w = qobject_cast<QWidget*>(oggetto);
            if (w && w->window() == finestraPrincipale()) primoFrameMs = orologio.elapsed();
        }
        return false;
    }
};

void guarda() {
    if (auto* scatola = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        riga(QStringLiteral("MESSAGGIO ") + scatola->text());
        riga(QStringLiteral("DETTAGLIO ") +
             scatola->informativeText().replace(QLatin1Char('\n'), QLatin1Char(' ')));
        scatola->done(QMessageBox::Ok);
        return;
    }
    if (QWidget* f = finestraPrincipale(); f && primoFrameMs >= 0) {
        riga(QStringLiteral("FINESTRA %1 %2x%3")
                 .arg(f->windowTitle())
                 .arg(f->width())
                 .arg(f->height()));
        riga(QStringLiteral("PIATTAFORMA ") + QGuiApplication::platformName());
        riga(QStringLiteral("DIREZIONE ") +
             (QGuiApplication::isRightToLeft() ? QStringLiteral("rtl") : QStringLiteral("ltr")));
        riga(QStringLiteral("LOCALE ") + QLocale().name());
        const QWidget* copertura = f->findChild<QWidget*>(QStringLiteral("bloccoApp"));
        riga(QStringLiteral("COPERTURA ") +
             (copertura && copertura->isVisible() ? QStringLiteral("sì") : QStringLiteral("no")));
        riga(QStringLiteral("APPLICAZIONE_MS %1").arg(applicazioneMs));
        riga(QStringLiteral("ENTRATA_MS %1").arg(entrataMs));
        riga(QStringLiteral("PRIMO_FRAME_MS %1").arg(primoFrameMs));
        f->close();
        return;
    }
    if (orologio.elapsed() > 30000) {
        riga(QStringLiteral("SCADUTO"));
        QCoreApplication::exit(3);
        return;
    }
    QTimer::singleShot(5, guarda);
}

// Runs inside the toolkit's constructor, before the start-up begins.
void appenaCreata() {
    applicazioneMs = orologio.elapsed();
    qApp->installEventFilter(new PrimoFrame(qApp));
    QTimer::singleShot(0, guarda);
}

}  // namespace

int main(int argc, char** argv) {
    // From here the engine loads the application library, which runs its
    // start-up and fills the view.
    orologio.start();
    qAddPreRoutine(appenaCreata);
    return tavolex::runner::RunWithQt(argc, argv);
}
