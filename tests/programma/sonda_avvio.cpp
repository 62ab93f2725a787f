// The program as the restaurant runs it (the same loader and the same
// application library), watched from inside for the black-box start tests
// and the first-frame benchmark. It reports on stdout what a person would
// see, then closes the window or answers the failure box as a person would.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "runner/caricatore.h"

namespace {

QElapsedTimer orologio;
qint64 applicazioneMs = -1;
qint64 primoFrameMs = -1;

void riga(const QString& testo) {
    std::printf("%s\n", testo.toUtf8().constData());
    std::fflush(stdout);
}

QMainWindow* finestraPrincipale() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* f = qobject_cast<QMainWindow*>(w); f && f->isVisible()) return f;
    }
    return nullptr;
}

// Notes the first paint of the main window or of anything inside it.
class PrimoFrame : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (primoFrameMs < 0 && evento->type() == QEvent::Paint) {
            auto* w = qobject_cast<QWidget*>(oggetto);
            if (w && qobject_cast<QMainWindow*>(w->window())) primoFrameMs = orologio.elapsed();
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
    if (QMainWindow* f = finestraPrincipale(); f && primoFrameMs >= 0) {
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

// Runs inside the binding's constructor, before the start-up begins.
void appenaCreata() {
    applicazioneMs = orologio.elapsed();
    qApp->installEventFilter(new PrimoFrame(qApp));
    QTimer::singleShot(0, guarda);
}

}  // namespace

int main(int argc, char** argv) {
    qAddPreRoutine(appenaCreata);
    return tavolex::runner::esegui(argc, argv, [] { orologio.start(); });
}
