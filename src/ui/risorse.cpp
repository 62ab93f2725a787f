/*
 * Prepares the process for the interface: fonts from the bundled resources, Italian locale and
 * Qt's Italian texts. Function-local statics keep the fonts and the translator from being loaded
 * twice.
 */
#include "ui/risorse.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Q_INIT_RESOURCE declares its function in the enclosing namespace, so it
// must be called from the global one.
static void inizializzaRisorse() {
    Q_INIT_RESOURCE(tavolex);
}

namespace tavolex::ui {

bool registraRisorse() {
    // Runs on the first call only; later calls repeat its answer, a failure included.
    static const bool registrate = [] {
        inizializzaRisorse();
        bool tutte = true;
        for (const char* file :
             {":/fonts/Figtree_400Regular.ttf", ":/fonts/Figtree_600SemiBold.ttf",
              ":/fonts/Figtree_700Bold.ttf", ":/fonts/BricolageGrotesque_700Bold.ttf",
              ":/icons/MaterialIcons-Regular.ttf"}) {
            // A font that fails does not stop the others from being registered.
            if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) tutte = false;
        }
        return tutte;
    }();
    return registrate;
}

void installaItaliano() {
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    static QTranslator* traduttore = nullptr;
    // Set before the load is tried, so a missing translation file is not looked for again.
    if (traduttore) return;
    traduttore = new QTranslator(QCoreApplication::instance());
    if (traduttore->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(traduttore);
    }
}

}  // namespace tavolex::ui
