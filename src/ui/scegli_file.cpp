#include "ui/scegli_file.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"

namespace tavolex::ui {

namespace {

// Below this the places column and the size, type and date columns leave the
// names no room: only the names show.
constexpr int kLarghezzaPiena = 520;

// Keeps the list's columns inside the card at every width: the name takes
// what the other columns leave, and a narrow card shows the names alone.
class ColonneAdattate : public QObject {
public:
    explicit ColonneAdattate(QFileDialog* dialogo) : QObject(dialogo), _dialogo(dialogo) {
        if (QTreeView* elenco = _dialogo->findChild<QTreeView*>(QStringLiteral("treeView"))) {
            QHeaderView* testata = elenco->header();
            testata->setStretchLastSection(false);
            for (int c = 0; c < testata->count(); ++c) {
                testata->setSectionResizeMode(
                    c, c == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
            }
        }
        _dialogo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override {
        if (oggetto == _dialogo && event->type() == QEvent::Resize) adatta();
        return false;
    }

private:
    void adatta() {
        const bool stretta = _dialogo->width() < kLarghezzaPiena;
        if (QWidget* luoghi = _dialogo->findChild<QWidget*>(QStringLiteral("sidebar"))) {
            luoghi->setVisible(!stretta);
        }
        if (QTreeView* elenco = _dialogo->findChild<QTreeView*>(QStringLiteral("treeView"))) {
            QHeaderView* testata = elenco->header();
            for (int c = 1; c < testata->count(); ++c) testata->setSectionHidden(c, stretta);
        }
    }

    QFileDialog* _dialogo;
};

}  // namespace

QFuture<std::optional<QString>> scegliFile(Navigatore& navigatore) {
    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("scegli_file"));
    contenuto->setMinimumSize(720, 440);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    auto* dialogo = new QFileDialog(contenuto, QString(), QDir::homePath());
    // A plain child widget: no window of its own, no nested event loop.
    dialogo->setWindowFlags(Qt::Widget);
    dialogo->setOption(QFileDialog::DontUseNativeDialog);
    dialogo->setFileMode(QFileDialog::ExistingFile);
    dialogo->setSizeGripEnabled(false);
    new ColonneAdattate(dialogo);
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
