// The bill page's issue through the real fiscal service, against the
// printer doubles on loopback.
#include <gtest/gtest.h>

#include <QLabel>
#include <chrono>

#include "conto/conto_fixture.h"
#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "screens/conto/emissione.h"
#include "ui/barra_avvisi.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;
using namespace std::chrono_literals;

namespace {

class EmissioneStampanteTest : public ContoFixture {
protected:
    void configura(ServiziConfig& config) override {
        ContoFixture::configura(config);
        // Short limits: a silent printer costs a fraction of a second.
        config.tempiStampaFiscale.epson = {300ms, 500ms, 400ms};
        config.tempiStampaFiscale.custom = {300ms, 500ms, 500ms, 400ms, 5ms};
    }
    void SetUp() override {
        ContoFixture::SetUp();
        // Nothing may print anywhere but on loopback.
        eseguiSql(s().db(), "UPDATE stampanti SET ip = '127.0.0.1'");
        await(s().conto().salvaRt(QStringLiteral("127.0.0.1"), QStringLiteral("CUSTOM"),
                                  custom.porta()));
        custom.impostaZ(41);
        custom.impostaDocumento(6);
        epson.impostaZ(41);
        epson.impostaDocumento(20);
        StampaFiscale* stampa = &s().stampaFiscale();
        emissione = std::make_unique<Emissione>(ServiziEmissione{
            s().conto(), [stampa](qint64 id) { return stampa->emetti(id); }, s().sessione(),
            nav(), *pendenti});
    }

    Documento unico(qint64 comandaId) {
        TavolexDb* db = &s().db();
        const QList<Documento> docs = await(db->run([db, comandaId](Conn& c) {
            const Documenti& d = db->documenti();
            return d.select().where(d.comandaId.equals(comandaId)).get(c);
        }));
        EXPECT_EQ(docs.size(), 1);
        return docs.value(0);
    }
    QString titoloInCima() {
        auto* d = qobject_cast<Sovrapposizione*>(nav().inCima());
        auto* l = d != nullptr ? trova<QLabel>(d, "conferma_titolo") : nullptr;
        return l != nullptr ? l->text() : QString();
    }
    QString testoInCima() {
        auto* d = qobject_cast<Sovrapposizione*>(nav().inCima());
        auto* l = d != nullptr ? trova<QLabel>(d, "conferma_testo") : nullptr;
        return l != nullptr ? l->text() : QString();
    }

    CustomDouble custom;
    EpsonDouble epson;
};

}  // namespace

TEST_F(EmissioneStampanteTest, OneReceiptInCashOnEachMake) {
    const struct {
        const char* modello;
        qint64 numero;
    } casi[] = {{"CUSTOM", 7}, {"EPSON", 21}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.modello);
        await(s().conto().salvaRt(QStringLiteral("127.0.0.1"), QString::fromLatin1(caso.modello),
                                  QString::fromLatin1(caso.modello) == "CUSTOM" ? custom.porta()
                                                                                : epson.porta()));
        const qint64 id = ordine(2, {{"Margherita", 800}, {"Acqua", 250}});
        apri(id);
        clicca(azione());
        ASSERT_TRUE(attendiFuturo(chiusa, 10000));
        EXPECT_TRUE(chiusa.result().toBool());
        const QString atteso =
            QStringLiteral("Scontrino n. %1 emesso, tavolo libero.").arg(caso.numero);
        EXPECT_EQ(nav().avvisi()->testo(), atteso);
        const Documento d = unico(id);
        EXPECT_EQ(d.statoFiscale, "STAMPATO");
        EXPECT_EQ(d.rtNumeroDoc, caso.numero);
        EXPECT_EQ(d.totaleCent, 1050);
        nav().avvisi()->nascondi();
    }
    EXPECT_TRUE(custom.violazioni().isEmpty());
}

TEST_F(EmissioneStampanteTest, ALinkLostAfterPrintingBeganAsksWhetherItCameOut) {
    custom.inietta(6, {CustomDouble::Guasto::chiudi});
    const qint64 id = ordine(2, {{"Margherita", 800}});
    apri(id);
    clicca(azione());
    ASSERT_TRUE(attendi([&] { return titoloInCima() == kUscito; }, 10000));
    EXPECT_FALSE(testoInCima().isEmpty());
    clicca(trovaTesto(nav().inCima(), kSiUscito));
    ASSERT_TRUE(attendiFuturo(chiusa, 10000));
    EXPECT_EQ(nav().avvisi()->testo(), "Scontrino emesso, tavolo libero.");
    const Documento d = unico(id);
    EXPECT_EQ(d.statoFiscale, "STAMPATO");
    EXPECT_EQ(d.rtNumeroDoc, std::nullopt);
}

TEST_F(EmissioneStampanteTest, WithoutAnAddressTheMessageSaysWhereToSetIt) {
    await(s().conto().salvaRt(QString(), QStringLiteral("CUSTOM"), 9100));
    const qint64 id = ordine(2, {{"Margherita", 800}});
    apri(id);
    clicca(azione());
    ASSERT_TRUE(attendi([&] { return titoloInCima() == kNonEmesso; }, 10000));
    EXPECT_EQ(testoInCima(), "Imposta l'indirizzo della stampante fiscale nelle Impostazioni.");
    clicca(trovaTesto(nav().inCima(), "Chiudi"));
    ASSERT_TRUE(attendi([&] { return nav().inCima() == schermo; }));
    EXPECT_TRUE(custom.comandi().isEmpty());
}
