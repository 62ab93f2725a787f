#include "screens/shell/shell.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/theme.h"

namespace tavolex::ui {

Shell::Shell(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shell"));
    auto* colonna = new QVBoxLayout(this);
    auto* sala = new QLabel(QStringLiteral("Sala"), this);
    sala->setObjectName(QStringLiteral("sezione"));
    sala->setAlignment(Qt::AlignCenter);
    const StileTitolo stile = titolo(22);
    sala->setFont(stile.font);
    colonna->addWidget(sala);
}

}  // namespace tavolex::ui
