#include "ui/scegli_file.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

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

// What the look-in field shows of the open folder's path in `larghezza`
// pixels: the whole path where it fits, else its end from a separator on,
// else the folder's own name (shortened only when that alone is wider).
QString testoCartella(const QString& percorso, const QFontMetrics& metrica, int larghezza) {
    if (metrica.horizontalAdvance(percorso) <= larghezza) return percorso;
    const QString puntini = QStringLiteral("…");
    const QChar separatore = QDir::separator();
    // From the separator nearest the start: the longest end that fits.
    for (qsizetype i = percorso.indexOf(separatore, 1); i > 0 && i < percorso.size() - 1;
         i = percorso.indexOf(separatore, i + 1)) {
        const QString fine = puntini + percorso.mid(i);
        if (metrica.horizontalAdvance(fine) <= larghezza) return fine;
    }
    const QString nome = percorso.section(separatore, -1, -1, QString::SectionSkipEmpty);
    return metrica.elidedText(nome.isEmpty() ? percorso : nome, Qt::ElideRight, larghezza);
}

// Reads a combo box's style option as its own paint event does.
class OpzioniTendina : public QComboBox {
public:
    static QStyleOptionComboBox di(const QComboBox* tendina) {
        QStyleOptionComboBox opzione;
        (tendina->*(&OpzioniTendina::initStyleOption))(&opzione);
        return opzione;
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
        _cerca = _dialogo->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        if (_cerca != nullptr) {
            _rigaCerca = qobject_cast<QHBoxLayout*>(layoutDi(_cerca));
            if (_rigaCerca != nullptr) _rigaCerca->setSpacing(spazio::normale);
            // Its own delegate ignores the style sheet's row height; a path
            // too long for its list keeps its end, the folder's name.
            _cerca->setItemDelegate(new QStyledItemDelegate(_cerca));
            _cerca->view()->setTextElideMode(Qt::ElideLeft);
            connect(_cerca, &QComboBox::currentTextChanged, this, &DialogoAdattato::nominaCartella);
            _cerca->installEventFilter(this);
        }
        _luoghi = _dialogo->findChild<QListView*>(QStringLiteral("sidebar"));
        if (_luoghi != nullptr && _luoghi->model() != nullptr) {
            // A place added or renamed may be the longest.
            connect(_luoghi->model(), &QAbstractItemModel::rowsInserted, this,
                    &DialogoAdattato::allargaLuoghi);
            connect(_luoghi->model(), &QAbstractItemModel::dataChanged, this,
                    &DialogoAdattato::allargaLuoghi);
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
        if (oggetto == _cerca && event->type() == QEvent::Resize) nominaCartella();
        if (oggetto == _cerca && event->type() == QEvent::Paint) {
            dipingiCerca();
            return true;
        }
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
        if (_luoghi != nullptr) _luoghi->setVisible(!stretta);
        allargaLuoghi();
        // On a phone the folder's field takes the label's room too, so the
        // open folder's name shows whole beside back and up.
        if (QWidget* etichetta = _dialogo->findChild<QWidget*>(QStringLiteral("lookInLabel"))) {
            etichetta->setVisible(!stretta);
        }
        auto* griglia = qobject_cast<QGridLayout*>(_dialogo->layout());
        const int indice = griglia != nullptr ? griglia->indexOf(_rigaCerca) : -1;
        if (indice >= 0) {
            int riga = 0, colonna = 0, righe = 0, colonne = 0;
            griglia->getItemPosition(indice, &riga, &colonna, &righe, &colonne);
            const int inizio = stretta ? 0 : 1;
            if (colonna != inizio) {
                griglia->takeAt(indice);
                griglia->addItem(_rigaCerca, riga, inizio, righe, colonna + colonne - inizio);
            }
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

    // The places list as wide as its longest entry and a gap after it,
    // leaving the files most of the card.
    void allargaLuoghi() {
        if (_luoghi == nullptr) return;
        const int serve =
            _luoghi->sizeHintForColumn(0) + 2 * _luoghi->frameWidth() + spazio::normale;
        _luoghi->setMinimumWidth(std::min(serve, _dialogo->width() / 3));
    }

    QString testoCerca(const QStyleOptionComboBox& opzione) const {
        const QRect campo = _cerca->style()->subControlRect(QStyle::CC_ComboBox, &opzione,
                                                            QStyle::SC_ComboBoxEditField, _cerca);
        // The icon and its gap, as the combo box lays its label out.
        const int larghezza = campo.width() - opzione.iconSize.width() - 4;
        return testoCartella(opzione.currentText, opzione.fontMetrics, larghezza);
    }

    // What the field shows is its name for a reader too.
    void nominaCartella() {
        const QString testo = testoCerca(OpzioniTendina::di(_cerca));
        if (_cerca->accessibleName() != testo) _cerca->setAccessibleName(testo);
    }

    // The combo box's own painting with the folder's text of testoCartella.
    void dipingiCerca() {
        QStylePainter pittore(_cerca);
        pittore.setPen(_cerca->palette().color(QPalette::Text));
        QStyleOptionComboBox opzione = OpzioniTendina::di(_cerca);
        opzione.currentText = testoCerca(opzione);
        pittore.drawComplexControl(QStyle::CC_ComboBox, opzione);
        pittore.drawControl(QStyle::CE_ComboBoxLabel, opzione);
    }

    QFileDialog* _dialogo;
    QComboBox* _cerca = nullptr;
    QHBoxLayout* _rigaCerca = nullptr;
    QListView* _luoghi = nullptr;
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
