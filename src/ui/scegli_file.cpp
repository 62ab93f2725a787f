#include "ui/scegli_file.h"

#include <QDir>
#include <QFileDialog>
#include <QVBoxLayout>

#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"

namespace tavolex::ui {

QFuture<std::optional<QString>> scegliFile(Navigatore& navigatore) {
    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("scegli_file"));
    contenuto->setMinimumSize(560, 420);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    auto* dialogo = new QFileDialog(contenuto, QString(), QDir::homePath());
    // A plain child widget: no window of its own, no nested event loop.
    dialogo->setWindowFlags(Qt::Widget);
    dialogo->setOption(QFileDialog::DontUseNativeDialog);
    dialogo->setFileMode(QFileDialog::ExistingFile);
    dialogo->setSizeGripEnabled(false);
    colonna->addWidget(dialogo);
    QObject::connect(dialogo, &QFileDialog::fileSelected, contenuto,
                     [contenuto](const QString& percorso) {
                         Sovrapposizione::chiudiDi(contenuto, percorso);
                     });
    QObject::connect(dialogo, &QDialog::rejected, contenuto,
                     [contenuto] { Sovrapposizione::chiudiDi(contenuto); });
    return apriDialogo<QString>(navigatore, new Dialogo(contenuto));
}

}  // namespace tavolex::ui
