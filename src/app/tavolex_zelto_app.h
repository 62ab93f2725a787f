#pragma once

#include <QMainWindow>
#include <QString>

class QStackedWidget;

namespace tavolex {

class Servizi;

namespace ui {
class BloccoAggiornamento;
class BloccoApp;
class Shell;
}  // namespace ui

// The root window: one for the process. Its content stacks, bottom to top,
// the root navigator (home: the main frame at the room section), the lock
// layer and the update gate, so both cover every page and dialog.
// Thread-safety: UI thread only.
class TavolexZeltoApp : public QMainWindow {
    Q_OBJECT

public:
    static inline const QString titolo = QStringLiteral("TAVOLEX Zelto");

    explicit TavolexZeltoApp(Servizi& servizi, QWidget* parent = nullptr);
    ~TavolexZeltoApp() override;

    QStackedWidget* navigatore() const { return _navigatore; }
    ui::Shell* shell() const { return _shell; }
    ui::BloccoApp* bloccoApp() const { return _bloccoApp; }
    ui::BloccoAggiornamento* bloccoAggiornamento() const { return _bloccoAggiornamento; }

private:
    Servizi& _servizi;
    QStackedWidget* _navigatore;
    ui::Shell* _shell;
    ui::BloccoApp* _bloccoApp;
    ui::BloccoAggiornamento* _bloccoAggiornamento;
};

}  // namespace tavolex
