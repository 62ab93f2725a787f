#include "ui/scegli_file.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

// Below this the places column and the size, type and date columns leave the
// names no room: only the names show.
constexpr int kLarghezzaPiena = 520;

// The file model's columns.
enum Colonna { colNome = 0, colDimensione, colTipo, colData };

// The file model writes sizes and dates in the system's language and a
// folder's type untranslated: they are written in Italian here ("4 byte").
class ColonneItaliane : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& indice, int ruolo) const override {
        const auto* file = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (ruolo != Qt::DisplayRole || file == nullptr || indice.column() == colNome) {
            return QIdentityProxyModel::data(indice, ruolo);
        }
        const QModelIndex sorgente = mapToSource(indice);
        const QLocale italiano(QLocale::Italian, QLocale::Italy);
        const bool cartella = file->isDir(sorgente);
        switch (indice.column()) {
            case colDimensione:
                return cartella ? QString() : italiano.formattedDataSize(file->size(sorgente));
            case colData:
                return italiano.toString(file->lastModified(sorgente), QLocale::ShortFormat);
            case colTipo:
                // A file's type is its format's Italian name already; a
                // folder's has no translation.
                if (cartella) {
                    return file->fileInfo(sorgente).isRoot() ? QStringLiteral("Unità")
                                                             : QStringLiteral("Cartella");
                }
                break;
            default:
                break;
        }
        return QIdentityProxyModel::data(indice, ruolo);
    }
};

// Gives the dialog's own controls a finger's size and room between them, and
// keeps its columns and its top row inside the card at every width: the name
// takes what the other columns leave, and a narrow card shows the names
// alone, with only the controls that move between folders.
class DialogoAdattato : public QObject {
public:
    explicit DialogoAdattato(QFileDialog* dialogo) : QObject(dialogo), _dialogo(dialogo) {
        for (auto* b : _dialogo->findChildren<QAbstractButton*>()) {
            if (qobject_cast<QToolButton*>(b) != nullptr) {
                b->setMinimumSize(kBersaglioMinimo, kBersaglioMinimo);
            } else {
                b->setMinimumHeight(kBersaglioMinimo);
            }
        }
        for (auto* c : _dialogo->findChildren<QComboBox*>()) c->setMinimumHeight(kBersaglioMinimo);
        for (auto* e : _dialogo->findChildren<QLineEdit*>()) e->setMinimumHeight(kBersaglioMinimo);
        // A row of the lists, or of the places, is a finger's height.
        // On the card's own white.
        _dialogo->setStyleSheet(QStringLiteral("QFileDialog { background: transparent; } "
                                               "QAbstractItemView::item { min-height: %1px; }")
                                    .arg(kBersaglioMinimo));
        if (auto* cerca = _dialogo->findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
            if (auto* riga = qobject_cast<QHBoxLayout*>(layoutDi(cerca))) {
                riga->setSpacing(spazio::normale);
            }
        }
        if (auto* layout = _dialogo->layout()) layout->setSpacing(spazio::normale);
        if (QTreeView* elenco = _dialogo->findChild<QTreeView*>(QStringLiteral("treeView"))) {
            QHeaderView* testata = elenco->header();
            testata->setStretchLastSection(false);
            for (int c = 0; c < testata->count(); ++c) {
                testata->setSectionResizeMode(
                    c, c == colNome ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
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
    // The layout that holds the widget, among the dialog's.
    QLayout* layoutDi(QWidget* widget) const {
        for (auto* l : _dialogo->findChildren<QLayout*>()) {
            if (l->indexOf(widget) >= 0) return l;
        }
        return nullptr;
    }

    void adatta() {
        const bool stretta = _dialogo->width() < kLarghezzaPiena;
        if (QWidget* luoghi = _dialogo->findChild<QWidget*>(QStringLiteral("sidebar"))) {
            luoghi->setVisible(!stretta);
        }
        // Forward, a new folder and the two views do not fit beside the
        // folder list on a phone; back and up are what moving around needs.
        // The one file type, all files, needs no row of its own there.
        for (const char* nome : {"forwardButton", "newFolderButton", "listModeButton",
                                 "detailModeButton", "fileTypeLabel", "fileTypeCombo"}) {
            if (QWidget* w = _dialogo->findChild<QWidget*>(QLatin1String(nome))) {
                w->setVisible(!stretta);
            }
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
    // Room for a long file name beside its type on a tablet.
    contenuto->setMinimumSize(880, 440);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    auto* dialogo = new QFileDialog(contenuto, QString(), QDir::homePath());
    // A plain child widget: no window of its own, no nested event loop.
    dialogo->setWindowFlags(Qt::Widget);
    dialogo->setOption(QFileDialog::DontUseNativeDialog);
    dialogo->setFileMode(QFileDialog::ExistingFile);
    dialogo->setSizeGripEnabled(false);
    dialogo->setProxyModel(new ColonneItaliane(dialogo));
    new DialogoAdattato(dialogo);
    colonna->addWidget(dialogo);
    QObject::connect(
        dialogo, &QFileDialog::fileSelected, contenuto,
        [contenuto](const QString& percorso) { Sovrapposizione::chiudiDi(contenuto, percorso); });
    QObject::connect(dialogo, &QDialog::rejected, contenuto,
                     [contenuto] { Sovrapposizione::chiudiDi(contenuto); });
    return apriDialogo<QString>(navigatore, new Dialogo(contenuto));
}

}  // namespace tavolex::ui
