#include "ui/scegli_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

#include "harness/schermo.h"
#include "ui/navigatore.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

class ScegliFileTest : public ProvaSchermo {};

}  // namespace

// The chooser's list shows its columns whole inside the card, on a tablet and
// on a phone.
TEST_F(ScegliFileTest, TheListFitsItsColumnsAtBothSizes) {
    for (const char* nome : {"Listino primavera 2026.xlsx", "Vini.csv", "Copia del listino.xlsx"}) {
        QFile f(QDir(documenti()).filePath(QString::fromUtf8(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Navigatore nav;
    nav.resize(1280, 720);
    nav.push(new QWidget);
    ASSERT_TRUE(mostra(&nav));
    const QFuture<std::optional<QString>> scelto = scegliFile(nav);
    QFileDialog* dialogo = nullptr;
    ASSERT_TRUE(attendi([&] {
        dialogo = nav.findChild<QFileDialog*>();
        return dialogo != nullptr && dialogo->isVisible();
    }));
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        nav.resize(misura);
        QCoreApplication::processEvents();
        salvaSchermata(&nav, QStringLiteral("scegli_file_%1").arg(misura.width()));
        // The card stays inside the window.
        QWidget* carta = dialogo->parentWidget();
        const QRect inFinestra(carta->mapTo(&nav, QPoint()), carta->size());
        EXPECT_TRUE(nav.rect().contains(inFinestra));
        for (QTreeView* elenco : dialogo->findChildren<QTreeView*>()) {
            if (!elenco->isVisible()) continue;
            int colonne = 0;
            for (int c = 0; c < elenco->header()->count(); ++c) {
                if (!elenco->header()->isSectionHidden(c))
                    colonne += elenco->header()->sectionSize(c);
            }
            EXPECT_LE(colonne, elenco->viewport()->width());
        }
    }
    nav.popToFirst();
    ASSERT_TRUE(attendiFuturo(scelto));
    EXPECT_FALSE(scelto.result().has_value());
}
