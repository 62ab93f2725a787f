#include "app/tavolex_zelto_app.h"

#include <QStackedWidget>

#include "data/servizi.h"
#include "screens/accesso/blocco_app.h"
#include "screens/aggiornamenti/blocco_aggiornamento.h"
#include "screens/shell/shell.h"

namespace tavolex {

TavolexZeltoApp::TavolexZeltoApp(Servizi& servizi, QWidget* parent)
    : QMainWindow(parent),
      _servizi(servizi),
      _navigatore(new QStackedWidget),
      _shell(new ui::Shell) {
    setObjectName(QStringLiteral("tavolexZeltoApp"));
    setWindowTitle(titolo);
    setGeometry(10, 10, 1280, 720);

    _navigatore->setObjectName(QStringLiteral("navigatore"));
    _navigatore->addWidget(_shell);
    _bloccoApp = new ui::BloccoApp(_servizi.sessione(), _navigatore);
    _bloccoAggiornamento = new ui::BloccoAggiornamento(_bloccoApp);
    setCentralWidget(_bloccoAggiornamento);
}

TavolexZeltoApp::~TavolexZeltoApp() = default;

}  // namespace tavolex
