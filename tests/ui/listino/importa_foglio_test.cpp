#include "screens/listino/importa_foglio.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "listino/prova_listino.h"
#include "percorsi_prova.h"
#include "ui/pulsante_accento.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

TEST(EsitoImport, TheResultTextHasItsOptionalPartsOnlyWhenThereAreSome) {
    struct Caso {
        EsitoImport esito;
        const char* testo;
    };
    // The numbers are new products, updated products, new categories and wine stocks. The first
    // two are written even when zero; the others appear only above zero, and each takes its own
    // singular at 1.
    const Caso casi[] = {
        {{4, 0, 0, 0}, "Importati 4 prodotti nuovi e 0 aggiornati"},
        {{0, 1, 1, 0}, "Importati 0 prodotti nuovi e 1 aggiornato, 1 categoria nuova"},
        {{12, 3, 0, 5}, "Importati 12 prodotti nuovi e 3 aggiornati, 5 giacenze vini"},
        {{12, 3, 2, 5},
         "Importati 12 prodotti nuovi e 3 aggiornati, 2 categorie nuove, 5 giacenze vini"},
    };
    for (const Caso& c : casi) EXPECT_EQ(listino::testoEsito(c.esito), c.testo);
    // Only the file name goes into the message, not the folder.
    EXPECT_EQ(listino::nonLeggibile(QStringLiteral("/tmp/x/listino.pdf")),
              "Non riesco a leggere listino.pdf: usa un file .xlsx o .csv.");
}

namespace {

class ImportaFoglioTest : public ProvaListino {
protected:
    void SetUp() override {
        ProvaListino::SetUp();
        ASSERT_TRUE(cartella.isValid());
        // The page's import command runs this, with the test's services in place of the real
        // chooser. The future is stored so that each test can wait for the end of the flow.
        importa = [this](QWidget* pagina) { flusso = importaDaFoglio(pagina, servizi()); };
    }

    // The chooser answers at once with the path in scelto, where nullopt stands for a cancelled
    // choice, and counts how often it was asked.
    ServiziImport servizi() {
        return {std::make_shared<ImportListino>(s().db(), *listino, orologio), nav(), *pendenti,
                [this] {
                    ++scelte;
                    return QtFuture::makeReadyFuture(scelto);
                }};
    }
    // The name matters as much as the bytes, since a file is refused by its extension too. The
    // file is closed on return, so its content is on disk before the flow reads it.
    QString file(const QString& nome, const QByteArray& contenuto) {
        const QString percorso = cartella.filePath(nome);
        QFile f(percorso);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
        return percorso;
    }
    // Runs the flow from the screen's command with the file given.
    void importaFile(const std::optional<QString>& percorso) {
        // Set before the click, because the chooser reads it while the flow runs. The page is
        // opened only the first time, so a test can import several files in a row.
        scelto = percorso;
        if (schermo == nullptr) apri();
        clicca(trovaTesto(schermo, "Importa da Excel"));
    }
    // Null while no preview is on top, which is what the waits and the "no preview" checks rely
    // on.
    QWidget* anteprima() const { return trova(nav().inCima(), "anteprima_import"); }
    bool attendiAnteprima() {
        return attendi([&] { return anteprima() != nullptr; });
    }
    // The figures of the tiles, each as "number label".
    QStringList cifre() const {
        QStringList out;
        for (QWidget* v : trova(anteprima(), "cifre")->findChildren<QWidget*>("voce")) {
            const auto etichette = v->findChildren<QLabel*>();
            // Relies on each tile holding its number label before its caption, as in "3" and
            // "nuovi".
            out << etichette.at(0)->text() + " " + etichette.at(1)->text();
        }
        return out;
    }
    PulsanteAccento* pulsanteImporta() const {
        for (auto* b : anteprima()->findChildren<PulsanteAccento*>()) {
            // Found by the start of its text, because the rest changes with the count: "Importa 4
            // prodotti", "Importa 1 prodotto".
            if (b->text().startsWith("Importa")) return b;
        }
        return nullptr;
    }
    qint64 prodotti() { return conta(QStringLiteral("SELECT COUNT(*) AS n FROM prodotti")); }

    QTemporaryDir cartella;
    std::optional<QString> scelto;
    int scelte = 0;
    QFuture<void> flusso;
};

QByteArray csv(const QStringList& righe) {
    return righe.join(u'\n').toUtf8();
}

}  // namespace

TEST_F(ImportaFoglioTest, ACancelledChooserDoesNothing) {
    // The chooser must be asked exactly once, and the page must still be on top when the flow
    // ends.
    importaFile(std::nullopt);
    ASSERT_TRUE(attendiFuturo(flusso));
    EXPECT_EQ(scelte, 1);
    EXPECT_EQ(nav().inCima(), schermo);
    EXPECT_EQ(avviso(), "");
}

TEST_F(ImportaFoglioTest, ACsvIsPreviewedAndImportedWithItsCategoryAndWineStock) {
    const qint64 prima = prodotti();
    // The upper-case extension is deliberate: ".CSV" must be accepted like ".csv". The wine row
    // alone fills the producer and stock columns.
    importaFile(file(
        "Listino Estate.CSV",
        csv({"Tipologia;Categoria;Descrizione;Prezzo;Produttore;Giacenza",
             "Food;Pizze;Margherita;7,50;;", "Food;Pizze;Diavola;8,50;;",
             "Beverage;Vini;Ribolla del Collio;22;Ca' dei Frati;12", "Food;Dolci;Tiramisù;6;;"})));
    ASSERT_TRUE(attendiAnteprima());
    EXPECT_NE(trovaTesto(anteprima(), "Importa listino"), nullptr);
    EXPECT_EQ(trova<QLabel>(anteprima(), "nome_file")->text(), "Listino Estate.CSV");
    EXPECT_EQ(cifre(), (QStringList{"4 prodotti da importare", "3 nuovi", "1 aggiornato"}));
    EXPECT_NE(trovaTesto(anteprima(), "Categorie nuove: Food · Pizze"), nullptr);
    EXPECT_EQ(trova(anteprima(), "avvisi"), nullptr);
    // Counts new and updated products together: 3 + 1.
    EXPECT_EQ(pulsanteImporta()->text(), "Importa 4 prodotti");
    salvaSchermata(finestra.get(), "anteprima_import_1280x720");

    clicca(pulsanteImporta());
    ASSERT_TRUE(attendiFuturo(flusso));
    EXPECT_EQ(avviso(),
              "Importati 3 prodotti nuovi e 1 aggiornato, 1 categoria nuova, 1 giacenza vini");
    // The updated product changes a row that is already there, so four imported products add only
    // three.
    EXPECT_EQ(prodotti(), prima + 3);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) AS n FROM categorie WHERE descrizione = "
                                   "'Pizze' AND tipo = 'FOOD'")),
              1);
    const SqlRow lugana =
        rigaSql(QStringLiteral("SELECT p.prezzo_cent, v.produttore FROM prodotti p JOIN vini v ON "
                               "v.prodotto_id = p.id WHERE p.descrizione = 'Ribolla del Collio'"));
    // Prices are stored in cents: 22 in the sheet becomes 2200, and the 6 of the dessert below
    // becomes 600.
    EXPECT_EQ(lugana.value("prezzo_cent").toLongLong(), 2200);
    EXPECT_EQ(lugana.value("produttore").toString(), "Ca' dei Frati");
    // The stock of 12 in the sheet must leave exactly one movement for the wine.
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) AS n FROM movimenti_magazzino m JOIN "
                                   "prodotti p ON p.id = m.prodotto_id WHERE p.descrizione = "
                                   "'Ribolla del Collio'")),
              1);
    EXPECT_EQ(rigaSql(QStringLiteral("SELECT prezzo_cent FROM prodotti WHERE descrizione = "
                                     "'Tiramisù'"))
                  .value("prezzo_cent")
                  .toLongLong(),
              600);
}

// A sheet of one product, imported on a tablet then again on a phone: the
// figures, the button and the result read in the singular.
TEST_F(ImportaFoglioTest, OneProductIsWrittenInTheSingular) {
    const QString percorso = file(
        "uno.csv", csv({"Tipologia;Categoria;Descrizione;Prezzo", "Food;Pizze;Margherita;7,50"}));
    // The order matters: the first pass creates the product and its category, so the second finds
    // both and counts one update and no new category.
    const struct {
        QSize misura;
        QStringList cifre;
        const char* esito;
    } casi[] = {
        {{1280, 800},
         {"1 prodotto da importare", "1 nuovo", "0 aggiornati"},
         "Importati 1 prodotto nuovo e 0 aggiornati, 1 categoria nuova"},
        {{400, 800},
         {"1 prodotto da importare", "0 nuovi", "1 aggiornato"},
         "Importati 0 prodotti nuovi e 1 aggiornato"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.misura.width());
        finestra->resize(c.misura);
        // Null on the first pass, when importaFile() opens the page itself.
        if (schermo != nullptr) {
            // The page's commands are made again for the new size.
            ASSERT_TRUE(attendi([&] {
                QWidget* comando = trovaTesto(schermo, "Importa da Excel");
                return comando != nullptr && comando->isVisible();
            }));
            assestaGeometria(finestra.get());
        }
        importaFile(percorso);
        ASSERT_TRUE(attendiAnteprima());
        EXPECT_EQ(cifre(), c.cifre);
        EXPECT_EQ(pulsanteImporta()->text(), "Importa 1 prodotto");
        salvaSchermata(finestra.get(),
                       QStringLiteral("anteprima_import_uno_%1x800").arg(c.misura.width()));
        clicca(pulsanteImporta());
        ASSERT_TRUE(attendiFuturo(flusso));
        EXPECT_EQ(avviso(), c.esito);
        // Clears the notice, so the second pass cannot read the text left by the first.
        nav().avvisi()->nascondi();
    }
}

TEST_F(ImportaFoglioTest, AWorkbookWithWarningsOnAPhoneAndItsDismissalWritesNothing) {
    QFile xlsx(QStringLiteral(TAVOLEX_SOURCE_DIR "/tests/data/data/listino.xlsx"));
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    // Resized before the page opens, so it is laid out for a phone from the start.
    finestra->resize(400, 800);
    const qint64 prima = prodotti();
    importaFile(file("listino.xlsx", xlsx.readAll()));
    ASSERT_TRUE(attendiAnteprima());
    // The fourth figure is there only when some rows have warnings; the clean sheets above show
    // three.
    EXPECT_EQ(cifre(), (QStringList{"2 prodotti da importare", "1 nuovo", "1 aggiornato",
                                    "1 riga con avvisi"}));
    EXPECT_NE(
        trovaTesto(anteprima(), "Avvisi (queste righe non vengono importate, tranne le ripetute):"),
        nullptr);
    EXPECT_EQ(trova<QLabel>(anteprima(), "avvisi")->text(), "• Riga 6: manca la descrizione.");
    EXPECT_TRUE(bersagliPiccoli(anteprima()).isEmpty());
    salvaSchermata(finestra.get(), "anteprima_import_avvisi_400x800");
    premi(finestra.get(), Qt::Key_Escape);
    // Dismissing the preview must end the flow as well, not leave its future pending.
    ASSERT_TRUE(attendiFuturo(flusso));
    attendiDatabase();
    EXPECT_EQ(prodotti(), prima);
    EXPECT_EQ(avviso(), "");
}

TEST_F(ImportaFoglioTest, ManyWarningsAreCutAtThirtyAndSheetsWithoutRowsCannotBeImported) {
    QStringList molte{"Categoria;Descrizione;Prezzo"};
    // The price is not a number, so each of the 45 rows gives one warning and none can be
    // imported.
    for (int i = 0; i < 45; ++i) molte << QStringLiteral("Primi;Piatto %1;gratis").arg(i);
    struct Caso {
        const char* nome;
        QByteArray contenuto;
        const char* primoAvviso;
        int avvisiMostrati;
        const char* altre;
    };
    // The header is row 1, so the first warning names row 2. Of 45 warnings 30 are listed and the
    // last line counts the other 15.
    const Caso casi[] = {
        {"molte.csv", csv(molte), "• Riga 2 ", 30, "… e altre 15"},
        {"vuoto.csv", QByteArray(), "• Il foglio è vuoto.", 1, nullptr},
        {"colonne.csv", csv({"Nome;Costo", "Pasta;3"}), "• Mancano le colonne: ", 1, nullptr},
    };
    apri();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        importaFile(file(c.nome, c.contenuto));
        ASSERT_TRUE(attendiAnteprima());
        // The warnings share one label, one per line, so splitting it counts those shown.
        const QStringList righe = trova<QLabel>(anteprima(), "avvisi")->text().split(u'\n');
        EXPECT_EQ(righe.size(), c.avvisiMostrati);
        EXPECT_TRUE(righe.first().startsWith(QString::fromUtf8(c.primoAvviso)))
            << righe.first().toStdString() << righe.first().toStdString();
        // Here altre only says whether the closing line is expected; its text is the one searched
        // for.
        EXPECT_EQ(trovaTesto(anteprima(), "… e altre 15") != nullptr, c.altre != nullptr);
        EXPECT_EQ(pulsanteImporta()->text(), "Importa 0 prodotti");
        EXPECT_FALSE(pulsanteImporta()->isEnabled());
        // Closing the preview ends this flow before the next file is given to the same page.
        clicca(trovaTesto(anteprima(), "Annulla"));
        ASSERT_TRUE(attendiFuturo(flusso));
    }
}

TEST_F(ImportaFoglioTest, UnreadableFilesGiveOneMessageWithTheirNameAndWriteNothing) {
    // Written and then removed, so the path is well formed but has no file behind it.
    const QString sparito = file("sparito.csv", csv({"Categoria;Descrizione;Prezzo"}));
    QFile::remove(sparito);
    // Sparse: over the limit without writing 20 MB.
    const QString grande = file("grande.csv", {});
    // One byte over the limit is enough to be refused.
    QFile(grande).resize(ImportListino::kMassimoFile + 1);
    const auto generico = [](const char* nome) {
        return QStringLiteral("Non riesco a leggere %1: usa un file .xlsx o .csv.")
            .arg(QString::fromUtf8(nome));
    };
    // The .txt holds a valid list, so it is refused for its extension, while rotto.xlsx has the
    // right extension and content that is no workbook.
    const std::pair<QString, QString> casi[] = {
        {file("rotto.xlsx", "non è un foglio di lavoro"), generico("rotto.xlsx")},
        {file("listino.txt", csv({"Categoria;Descrizione;Prezzo", "Primi;Lasagne;9"})),
         generico("listino.txt")},
        {sparito, generico("sparito.csv")},
        // Another file would not do: it is the size.
        {grande, QStringLiteral("Il file è troppo grande: al massimo 20 MB.")},
    };
    apri();
    const qint64 prima = prodotti();
    for (const auto& [percorso, messaggio] : casi) {
        SCOPED_TRACE(percorso.toStdString());
        nav().avvisi()->nascondi();
        importaFile(percorso);
        // The flow ends by itself here: there is no preview to confirm or dismiss.
        ASSERT_TRUE(attendiFuturo(flusso));
        EXPECT_EQ(avviso(), messaggio);
        EXPECT_EQ(anteprima(), nullptr);
    }
    EXPECT_EQ(prodotti(), prima);
}

TEST_F(ImportaFoglioTest, AFailedImportShowsItsMessageAndLeavesTheDatabaseAsItWas) {
    const qint64 prima = prodotti();
    importaFile(file("listino.csv",
                     csv({"Categoria;Descrizione;Prezzo", "Pizze;Marinara;6", "Primi;Lasagne;9"})));
    ASSERT_TRUE(attendiAnteprima());
    // The VAT codes go between the preview and the import.
    eseguiSql(s().db(), QStringLiteral("UPDATE codici_iva SET attivo = 0"));
    // The preview was made while the codes were active, so the failure comes in the import itself,
    // after the confirmation.
    clicca(pulsanteImporta());
    ASSERT_TRUE(attendiFuturo(flusso));
    EXPECT_FALSE(avviso().isEmpty());
    EXPECT_FALSE(avviso().startsWith("Importati"));
    EXPECT_EQ(nav().avvisi()->tipo(), BarraAvvisi::Tipo::errore);
    EXPECT_EQ(prodotti(), prima);
    // "Pizze" would have been a new category. Neither it nor a product may remain, so a failed
    // import leaves nothing half written.
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) AS n FROM categorie WHERE descrizione = "
                                   "'Pizze'")),
              0);
}

TEST_F(ImportaFoglioTest, APageClosedBeforeThePreviewEndsTheFlowQuietly) {
    // An empty page underneath keeps the navigator with something to show once the page above it
    // is popped.
    ProvaServizi::pagina(new QWidget);
    ASSERT_TRUE(mostra(finestra.get()));
    auto* pagina = new QWidget;
    nav().push(pagina);
    ASSERT_TRUE(attendi([&] { return pagina->isVisible(); }));
    scelto = file("listino.csv", csv({"Categoria;Descrizione;Prezzo", "Pizze;Marinara;6"}));
    flusso = importaDaFoglio(pagina, servizi());
    // The page goes right after the flow starts, with no wait in between, while the flow still has
    // the file to handle.
    nav().pop();
    ASSERT_TRUE(attendiFuturo(flusso));
    // A write started late would be finished by now and would show in the count below.
    attendiDatabase();
    EXPECT_EQ(anteprima(), nullptr);
    EXPECT_EQ(avviso(), "");
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) AS n FROM categorie WHERE descrizione = "
                                   "'Pizze'")),
              0);
}
