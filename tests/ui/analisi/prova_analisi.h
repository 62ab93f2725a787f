#pragma once

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <chrono>
#include <functional>
#include <memory>

#include "app/tavolex_zelto_app.h"
#include "data/backup_cloud.h"
#include "db/select.h"
#include "doubles/backup_double.h"
#include "doubles/custom_double.h"
#include "esiti/chiusura_giornaliera.h"
#include "harness/prova_servizi.h"
#include "support/test_db.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "util/euro.h"

namespace tavolex::test {

inline const QString kLicenzaAnalisi = QStringLiteral("licenza-analisi");

// The screen fixture with the day close of the application: the fiscal
// printer and every ticket printer moved to loopback first (a Custom double
// answers as the fiscal printer), a backup service over its loopback double
// (configured only when a test says so), and helpers that write printed
// documents and read what a close left.
class ProvaAnalisi : public ProvaServizi {
protected:
    void SetUp() override {
        ProvaServizi::SetUp();
        // Nothing may reach the first data's printers on the restaurant's network.
        eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET ip = '127.0.0.1'"));
        puntaFiscale(rt.porta(), QStringLiteral("CUSTOM"));
        rt.impostaZ(41);
        QDir().mkpath(temp());
        backup = std::make_unique<BackupCloud>(
            s().db(), orologio, DbLocation::inFolder(documenti(), temp()), QStringLiteral("cassa"),
            BackupCloudTempi{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000),
                             std::chrono::milliseconds(2000)});
        chiusura = std::make_unique<esiti::ChiusuraGiornaliera>(
            esiti::ServiziChiusuraGiornaliera{s().stampaFiscale(), s().analisi(), s().posizione(),
                                              backup.get(), *pendenti, nav(), &s().sessione()});
        // The first page stays, as the main frame does: the pages under test go above it.
        pagina(new QWidget);
    }

    void TearDown() override {
        if (finestra) {
            finestra->navigatore()->popToFirst();
            eliminaRimandati();
        }
        finestra.reset();
        eliminaRimandati();
        chiusura.reset();
        pendenti.reset();
        backup.reset();
        copiaApp.reset();
        ProvaServizi::TearDown();
    }

    QString temp() const { return QDir(documenti()).filePath(QStringLiteral("tmp")); }
    QString cartellaCopie() const {
        return QDir(documenti()).filePath(QStringLiteral("backup_tavolex_zelto"));
    }
    QStringList copie() const {
        return QDir(cartellaCopie()).entryList({QStringLiteral("*.sqlite")}, QDir::Files);
    }

    // The program's window at that size, shown, its close copying to the
    // cloud double through a copy with no time-out a busy machine could
    // reach, its idle count beating only when the test calls `battito`.
    TavolexZeltoApp* programmaConCloud(QSize misura) {
        finestra.reset();
        eliminaRimandati();
        copiaApp = std::make_unique<BackupCloud>(
            s().db(), orologio, DbLocation::inFolder(documenti(), temp()), QStringLiteral("cassa"));
        await(copiaApp->salvaConfigurazione(cloud.indirizzo(), kLicenzaAnalisi));
        auto* app = new TavolexZeltoApp(
            s(), *pendenti, false, nullptr, copiaApp.get(), {}, nullptr,
            [this](QObject*, std::function<void()> tic) { battito = std::move(tic); });
        finestra.reset(app);
        finestra->resize(misura);
        EXPECT_TRUE(mostra(finestra.get()));
        return app;
    }

    void puntaFiscale(quint16 porta, const QString& modello) {
        await(s().conto().salvaRt(QStringLiteral("127.0.0.1"), modello, porta));
    }
    void configuraCloud() {
        await(backup->salvaConfigurazione(cloud.indirizzo(), kLicenzaAnalisi));
    }

    // A printed document of the first data's kind, its total made of its
    // rows; `tipo` "COMMERCIALE", "FATTURA", "RESO" or "ANNULLO".
    qint64 documento(const QDateTime& emesso, qint64 cent, const QString& tipo = "COMMERCIALE",
                     const QString& stato = "STAMPATO", qint64 coperti = 0, qint64 prodotto = 6,
                     const QString& descrizione = "Risotto all'Amarone", double quantita = 1,
                     qint64 modalita = 1) {
        TavolexDb& db = s().db();
        const qint64 numero = ++_numero;
        return await(db.run([&](Conn& c) {
            return c.transaction([&] {
                std::optional<qint64> cliente;
                std::optional<QString> clienteJson;
                if (tipo == QStringLiteral("FATTURA")) {
                    cliente = db.clienti().insert(
                        c, ClientiCompanion::insert(QStringLiteral("cliente-%1").arg(numero),
                                                    QStringLiteral("Trattoria Srl"),
                                                    {.partitaIva = "01234567890"}));
                    clienteJson = QStringLiteral("{}");
                }
                const qint64 id = db.documenti().insert(
                    c, DocumentiCompanion::insert(QStringLiteral("prova-%1").arg(numero),
                                                  5000 + numero, emesso.date().year(),
                                                  adessoIso(emesso),
                                                  ContoRepo::giornataContabile(emesso), cent,
                                                  {.tipo = tipo,
                                                   .coperti = coperti,
                                                   .copertoCent = 250,
                                                   .totaleCopertoCent = coperti * 250,
                                                   .copertoAliquotaBp = 1000,
                                                   .clienteId = cliente,
                                                   .clienteJson = clienteJson,
                                                   .statoFiscale = stato}));
                db.documentoRighe().insert(
                    c, DocumentoRigheCompanion::insert(id, descrizione, quantita, cent, cent, 1000,
                                                       1, {.prodottoId = prodotto}));
                db.documentoPagamenti().insert(
                    c, DocumentoPagamentiCompanion{
                           .documentoId = id, .modalitaId = modalita, .importoCent = cent});
                return id;
            });
        }));
    }

    QList<Chiusura> chiusure() {
        return await(s().db().run([this](Conn& c) {
            const Chiusure& ch = s().db().chiusure();
            return ch.select().orderBy({ch.id.asc()}).get(c);
        }));
    }
    std::optional<qint64> chiusuraDi(qint64 documento) {
        return await(s().db().run([this, documento](Conn& c) {
            const Documenti& d = s().db().documenti();
            return d.select().where(d.id.equals(documento)).getSingle(c).chiusuraId;
        }));
    }

    // A tap on a button inside a list that scrolls: the scroller holds a
    // synthetic press back, so the button is clicked directly.
    static void tocca(QWidget* w) {
        ASSERT_NE(w, nullptr);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->click();
            QCoreApplication::processEvents();
        } else {
            clicca(w);
        }
    }
    static bool visibile(const QWidget* w) { return w != nullptr && w->isVisible(); }

    // The dialog on top of the navigator, when there is one.
    ui::Sovrapposizione* dialogo() { return qobject_cast<ui::Sovrapposizione*>(nav().inCima()); }
    // Waits for a dialog with that title and answers it with that button.
    bool rispondi(const QString& titolo, const QString& pulsante) {
        if (!attendi([&] { return dialogo() != nullptr && trovaTesto(dialogo(), titolo); }))
            return false;
        QWidget* b = trovaTesto(dialogo(), pulsante);
        if (b == nullptr) return false;
        clicca(b);
        return attendi([&] { return dialogo() == nullptr || !trovaTesto(dialogo(), titolo); });
    }
    // Until a dialog shows that text (its title, say), however long the
    // close takes to reach it.
    bool attendiDialogo(const QString& testo) {
        return attendi(
            [&] { return dialogo() != nullptr && trovaTesto(dialogo(), testo) != nullptr; }, 15000);
    }
    // The text of the open dialog ("testo_dialogo", or the question's
    // "conferma_testo"), or empty; as announced, where the label shows its
    // amounts held to their signs.
    QString testoDialogo() {
        if (dialogo() == nullptr) return {};
        for (const char* nome : {"testo_dialogo", "conferma_testo"}) {
            if (auto* l = trova<QLabel>(dialogo(), QString::fromLatin1(nome)))
                return l->accessibleName().isEmpty() ? l->text() : l->accessibleName();
        }
        return {};
    }

    CustomDouble rt;
    BackupDouble cloud{kLicenzaAnalisi};
    std::unique_ptr<BackupCloud> backup;
    std::unique_ptr<esiti::ChiusuraGiornaliera> chiusura;
    // The application's copy to the cloud (programmaConCloud): it outlives
    // the window.
    std::unique_ptr<BackupCloud> copiaApp;
    // One second of the window's idle count (programmaConCloud).
    std::function<void()> battito;

private:
    qint64 _numero = 0;
};

}  // namespace tavolex::test
