#include "ui/scegli_file.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>

#include "harness/prova_servizi.h"
#include "ui/navigatore.h"
#include "ui/risorse.h"
#include "ui/tocco.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// The chooser in the program's window, in Italian as the program starts.
class ScegliFileTest : public ProvaServizi {
protected:
    void SetUp() override {
        ProvaServizi::SetUp();
        installaItaliano();
        for (const char* nome : {"Listino primavera 2026.xlsx", "Vini.csv"}) {
            QFile f(QDir::home().filePath(QString::fromUtf8(nome)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("ciao");
        }
        pagina(new QWidget);
        ASSERT_TRUE(mostra(finestra.get()));
    }

    QFileDialog* apri() {
        scelto = scegliFile(nav());
        QFileDialog* dialogo = nullptr;
        EXPECT_TRUE(attendi([&] {
            dialogo = nav().findChild<QFileDialog*>();
            return dialogo != nullptr && dialogo->isVisible();
        }));
        return dialogo;
    }

    static QPushButton* pulsante(QFileDialog* dialogo, QDialogButtonBox::StandardButton quale) {
        auto* fila = dialogo->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        return fila != nullptr ? fila->button(quale) : nullptr;
    }

    // The dialog's shown controls, each in the dialog's coordinates.
    static QList<std::pair<QWidget*, QRect>> controlli(QFileDialog* dialogo) {
        QList<std::pair<QWidget*, QRect>> out;
        QList<QWidget*> tutti;
        for (auto* w : dialogo->findChildren<QLabel*>()) tutti << w;
        for (auto* w : dialogo->findChildren<QAbstractButton*>()) tutti << w;
        for (auto* w : dialogo->findChildren<QComboBox*>()) tutti << w;
        for (auto* w : dialogo->findChildren<QLineEdit*>()) {
            // The list's rename field and the combo's own line are inside others.
            if (w->parentWidget() == dialogo) tutti << w;
        }
        for (QWidget* w : tutti) {
            // Buttons of the header and of the list's scroller are inside the list.
            if (!w->isVisible() || qobject_cast<QAbstractItemView*>(w->parentWidget()) != nullptr ||
                w->parentWidget()->inherits("QAbstractScrollArea") ||
                qobject_cast<QHeaderView*>(w->parentWidget()) != nullptr) {
                continue;
            }
            out.append({w, QRect(w->mapTo(dialogo, QPoint()), w->size())});
        }
        return out;
    }

    QFuture<std::optional<QString>> scelto;
};

}  // namespace

// At a tablet's and at a phone's size the chooser is one of the kit's cards:
// inside the window, its controls a finger's size and apart, its lists' rows
// a finger's height, its columns whole, and Italian throughout, sizes too.
TEST_F(ScegliFileTest, TheChooserFollowsTheKitAtBothSizes) {
    QFileDialog* dialogo = apri();
    ASSERT_NE(dialogo, nullptr);
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        auto* elenco = dialogo->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(elenco, nullptr);
        ASSERT_TRUE(attendi([&] { return elenco->model()->rowCount(elenco->rootIndex()) >= 4; }));
        salvaSchermata(
            finestra.get(),
            QStringLiteral("scegli_file_%1x%2").arg(misura.width()).arg(misura.height()));
        QWidget* carta = dialogo->parentWidget();
        EXPECT_TRUE(finestra->rect().contains(
            QRect(carta->mapTo(finestra.get(), QPoint()), carta->size())));
        EXPECT_TRUE(bersagliPiccoli(dialogo).isEmpty());
        for (auto* w : dialogo->findChildren<QWidget*>()) {
            if (w->isVisible() &&
                (qobject_cast<QComboBox*>(w) || w->objectName() == "fileNameEdit")) {
                EXPECT_GE(w->height(), kBersaglioMinimo) << w->objectName().toStdString();
            }
        }
        EXPECT_EQ(pulsante(dialogo, QDialogButtonBox::Open)->text().remove(u'&'), "Apri");
        EXPECT_EQ(pulsante(dialogo, QDialogButtonBox::Cancel)->text().remove(u'&'), "Annulla");
        // On a phone the folder's field takes its label's room.
        EXPECT_EQ(conTesto(dialogo, "Cerca in:").isEmpty(), misura.width() < 1280);

        // Nothing overlaps, nothing touches, nothing leaves the dialog.
        const auto posti = controlli(dialogo);
        for (qsizetype i = 0; i < posti.size(); ++i) {
            const auto& [w, r] = posti[i];
            EXPECT_TRUE(dialogo->rect().contains(r)) << w->objectName().toStdString();
            for (qsizetype j = i + 1; j < posti.size(); ++j) {
                const auto& [altro, ra] = posti[j];
                if (w->isAncestorOf(altro) || altro->isAncestorOf(w)) continue;
                EXPECT_FALSE(r.adjusted(-2, -2, 2, 2).intersects(ra))
                    << w->objectName().toStdString() << " / " << altro->objectName().toStdString();
            }
        }

        int colonne = 0;
        for (int c = 0; c < elenco->header()->count(); ++c) {
            if (!elenco->header()->isSectionHidden(c)) colonne += elenco->header()->sectionSize(c);
        }
        EXPECT_LE(colonne, elenco->viewport()->width());
        const QModelIndex primo = elenco->model()->index(0, 0, elenco->rootIndex());
        EXPECT_GE(elenco->visualRect(primo).height(), kBersaglioMinimo);

        // The folder field's list: its rows as tall as the files'.
        auto* cerca = dialogo->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        ASSERT_NE(cerca, nullptr);
        cerca->showPopup();
        ASSERT_TRUE(cerca->view()->isVisible());
        assestaGeometria(cerca->view());
        ASSERT_GE(cerca->count(), 2);
        for (int r = 0; r < cerca->count(); ++r) {
            EXPECT_GE(cerca->view()->visualRect(cerca->model()->index(r, 0)).height(),
                      kBersaglioMinimo)
                << cerca->itemText(r).toStdString();
        }
        cerca->hidePopup();

        // The places beside the files, where they show, are whole.
        auto* luoghi = dialogo->findChild<QListView*>(QStringLiteral("sidebar"));
        ASSERT_NE(luoghi, nullptr);
        EXPECT_EQ(luoghi->isVisible(), misura.width() == 1280);
        if (luoghi->isVisible()) {
            for (int r = 0; r < luoghi->model()->rowCount(); ++r) {
                const QModelIndex luogo = luoghi->model()->index(r, 0);
                EXPECT_LE(luoghi->sizeHintForIndex(luogo).width(), luoghi->viewport()->width())
                    << luogo.data().toString().toStdString();
            }
        }
    }

    // The size column, at a tablet's width where it shows, speaks Italian.
    finestra->resize(1280, 800);
    assestaGeometria(finestra.get());
    auto* elenco = dialogo->findChild<QTreeView*>(QStringLiteral("treeView"));
    QAbstractItemModel* modello = elenco->model();
    EXPECT_EQ(modello->headerData(1, Qt::Horizontal).toString(), "Dimensione");
    QStringList dimensioni;
    for (int r = 0; r < modello->rowCount(elenco->rootIndex()); ++r) {
        dimensioni << modello->index(r, 1, elenco->rootIndex()).data().toString();
    }
    EXPECT_TRUE(dimensioni.contains("4 byte")) << dimensioni.join(" | ").toStdString();
    const QModelIndexList cartelle =
        modello->match(modello->index(0, 0, elenco->rootIndex()), Qt::DisplayRole, "Documents");
    ASSERT_EQ(cartelle.size(), 1);
    EXPECT_EQ(cartelle.first().siblingAtColumn(2).data().toString(), "Cartella");

    clicca(pulsante(dialogo, QDialogButtonBox::Cancel));
    ASSERT_TRUE(attendiFuturo(scelto));
    EXPECT_FALSE(scelto.result().has_value());
}

// On a phone a file tapped in the list is answered with its path through
// the dialog's "Apri".
TEST_F(ScegliFileTest, APhoneOpensTheFileTapped) {
    finestra->resize(400, 800);
    QFileDialog* dialogo = apri();
    ASSERT_NE(dialogo, nullptr);
    auto* elenco = dialogo->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(elenco, nullptr);
    QModelIndex vini;
    ASSERT_TRUE(attendi([&] {
        const QModelIndexList trovati = elenco->model()->match(
            elenco->model()->index(0, 0, elenco->rootIndex()), Qt::DisplayRole, "Vini.csv");
        if (!trovati.isEmpty()) vini = trovati.first();
        return vini.isValid();
    }));
    assestaGeometria(elenco);
    clicca(elenco->viewport(), elenco->visualRect(vini).center());
    clicca(pulsante(dialogo, QDialogButtonBox::Open));
    ASSERT_TRUE(attendiFuturo(scelto));
    ASSERT_TRUE(scelto.result().has_value());
    EXPECT_EQ(QFileInfo(*scelto.result()).canonicalFilePath(),
              QFileInfo(QDir::home().filePath("Vini.csv")).canonicalFilePath());
}

// The folder's field names the open folder at both sizes: its whole path
// where it fits, else the path's end from a separator on, the folder's own
// name always whole.
TEST_F(ScegliFileTest, TheFolderFieldNamesTheOpenFolderWhole) {
    const QString profonda = QDir::home().filePath("Documents/Listini fornitori/Primavera 2026");
    ASSERT_TRUE(QDir().mkpath(profonda));
    QFileDialog* dialogo = apri();
    ASSERT_NE(dialogo, nullptr);
    auto* cerca = dialogo->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    ASSERT_NE(cerca, nullptr);
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        finestra->resize(misura);
        for (const QString& cartella :
             {QDir::homePath(), QDir::home().filePath("Documents"), profonda}) {
            SCOPED_TRACE(testing::Message() << misura.width() << " " << cartella.toStdString());
            const QString percorso = QDir::toNativeSeparators(cartella);
            dialogo->setDirectory(cartella);
            ASSERT_TRUE(attendi([&] { return cerca->currentText() == percorso; }));
            assestaGeometria(finestra.get());
            const std::string mostrato = cerca->accessibleName().toStdString();
            // A path well inside the field (a tablet's, but for the icon and
            // the arrow) shows whole; a longer one its end from a separator.
            const bool entra = cerca->fontMetrics().horizontalAdvance(percorso) <
                               cerca->width() - 3 * kBersaglioMinimo;
            if (entra) {
                EXPECT_EQ(mostrato, percorso.toStdString());
            } else if (mostrato != percorso.toStdString()) {
                EXPECT_TRUE(
                    cerca->accessibleName().startsWith(QStringLiteral("…") + QDir::separator()));
                EXPECT_TRUE(percorso.endsWith(cerca->accessibleName().mid(1))) << mostrato;
            }
            EXPECT_TRUE(cerca->accessibleName().endsWith(QDir::separator() +
                                                         QFileInfo(cartella).fileName()))
                << mostrato;
            // The deepest folder's path does not fit a phone's field.
            if (misura.width() == 400 && cartella == profonda) {
                EXPECT_NE(mostrato, percorso.toStdString());
            }
        }
        salvaSchermata(
            finestra.get(),
            QStringLiteral("scegli_file_cartella_%1x%2").arg(misura.width()).arg(misura.height()));
    }
}
