#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace tavolex::ui {
class BottoneSelezione;
}

namespace tavolex::test {

// A page built on the kit for the tests only (not a screen of the product):
// a field, a menu, a scrolling list, two controlled selection buttons and
// buttons that open a dialog, a sheet and a snack bar message.
class PaginaDemo : public QWidget {
    Q_OBJECT

public:
    explicit PaginaDemo(QWidget* parent = nullptr);

    QLineEdit* campo;
    QToolButton* menu;
    QListWidget* elenco;
    QPushButton* apriDialogo;
    QPushButton* apriFoglio;
    QPushButton* avviso;
    ui::BottoneSelezione* sala;
    ui::BottoneSelezione* banco;
    // Buttons pressed, in order, by their text.
    QStringList premuti;

    // The dialog the "Apri dialogo" button opens: a title, a line and two buttons.
    void mostraDialogo();
};

// A page standing in for a screen the test does not look at: its name,
// centred. With `indietro` it also has an "Indietro" button that closes it.
QWidget* paginaSegnaposto(const QString& nome, bool indietro = false);

}  // namespace tavolex::test
