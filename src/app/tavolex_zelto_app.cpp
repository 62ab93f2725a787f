#include "app/tavolex_zelto_app.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStackedWidget>
#include <QTranslator>

#include "data/servizi.h"
#include "screens/accesso/blocco_app.h"
#include "screens/aggiornamenti/blocco_aggiornamento.h"
#include "screens/shell/shell.h"

namespace tavolex {

void applicaItaliano() {
    const QLocale italiano(QLocale::Italian, QLocale::Italy);
    QLocale::setDefault(italiano);
    static QTranslator* testiQt = nullptr;
    if (testiQt == nullptr && QCoreApplication::instance() != nullptr) {
        testiQt = new QTranslator(QCoreApplication::instance());
        if (testiQt->load(italiano, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(testiQt);
    }
}

TavolexZeltoApp::TavolexZeltoApp(Servizi& servizi, QWidget* parent)
    : QMainWindow(parent),
      _servizi(servizi),
      _navigatore(new QStackedWidget),
      _shell(new ui::Shell) {
    setObjectName(QStringLiteral("tavolexZeltoApp"));
    setWindowTitle(titolo);
    setGeometry(10, 10, 1280, 720);
    applicaItaliano();

    _navigatore->setObjectName(QStringLiteral("navigatore"));
    _navigatore->addWidget(_shell);
    _bloccoApp = new ui::BloccoApp(_servizi.sessione(), _navigatore);
    _bloccoAggiornamento = new ui::BloccoAggiornamento(_bloccoApp);
    setCentralWidget(_bloccoAggiornamento);
}

TavolexZeltoApp::~TavolexZeltoApp() = default;

}  // namespace tavolex
