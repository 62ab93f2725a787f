// The counter sale as the staff meet it: the frame's "Banco" in the real root
// window (routes, permission prompt and lock layer of the program), the
// chooser of open counter bills, the order page and the bill page, over the
// first data with every printer on loopback doubles.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "app/tavolex_zelto_app.h"
#include "data/codici.h"
#include "data/permesso.h"
#include "doubles/custom_double.h"
#include "doubles/escpos_double.h"
#include "harness/prova_servizi.h"
#include "screens/banco/banco.h"
#include "screens/comanda/comanda_screen.h"
#include "screens/comanda/listino.h"
#include "screens/comanda/pannello_conto.h"
#include "screens/comanda/telefono.h"
#include "screens/conto/conto_screen.h"
#include "screens/shell/voce_menu.h"
#include "support/test_db.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"
#include "ui/tocco.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;
using namespace std::chrono_literals;

namespace {

const QString kTestoRifiuto = QStringLiteral(
    "Su questo conto c'è già un documento: non si può eliminare. Annulla prima il documento dai "
    "Documenti.");
const QString kCucina =
    QStringLiteral("Alcune voci sono già in cucina: avvisala tu, l'app non stampa nulla.");

class BancoTest : public ProvaServizi {
protected:
    void configura(ServiziConfig& config) override {
        config.servizioVies = QStringLiteral("http://127.0.0.1:9/vies");
        config.tempiStampaFiscale.custom = {300ms, 500ms, 500ms, 400ms, 5ms};
    }
    void SetUp() override {
        ProvaServizi::SetUp();
        // Before anything can print: the first data points every printer at the LAN.
        eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET ip = '127.0.0.1'"));
        eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET porta = ? WHERE id = 1"),
                  {cucina.porta()});
        eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET porta = ? WHERE id = 2"),
                  {bar.porta()});
        await(s().conto().salvaRt(QStringLiteral("127.0.0.1"), QStringLiteral("CUSTOM"),
                                  custom.porta()));
        custom.impostaZ(41);
        custom.impostaDocumento(6);
        ASSERT_EQ(numero("SELECT COUNT(*) AS n FROM stampanti WHERE ip <> '127.0.0.1'"), 0);
        ASSERT_EQ(numero("SELECT COUNT(*) AS n FROM azienda WHERE rt_ip <> '127.0.0.1'"), 0);

        casuale->script({2581});
        const OperatoreSalvato a = await(s().operatori().salva(QStringLiteral("Anna"), true));
        casuale->script({4713});
        const OperatoreSalvato l = await(s().operatori().salva(QStringLiteral("Luca"), false));
        anna = a.id;
        luca = l.id;
        pinAnna = a.pin.value_or(QString());
        ASSERT_EQ(pinAnna.size(), 4);
        ASSERT_TRUE(attendiFuturo(s().sessione().carica()));

        // The program's root window; the staff log in once it is up, as at start.
        finestra.reset();
        eliminaRimandati();
        finestra = std::make_unique<TavolexZeltoApp>(s(), *pendenti);
        finestra->resize(1280, 720);
        ASSERT_TRUE(mostra(finestra.get()));
        entra(anna);
    }

    // ---- The session

    void entra(qint64 id) {
        s().sessione().esci();
        ASSERT_TRUE(attendiFuturo(s().sessione().aggiorna(id)));
        ASSERT_TRUE(s().sessione().operatore().has_value());
        QCoreApplication::processEvents();
    }

    // ---- Data through the repositories

    qint64 numero(const char* sql) {
        const QString testo = QString::fromUtf8(sql);
        return await(s().db().run([testo](Conn& c) {
            return c.select(testo).first().value(QStringLiteral("n")).toLongLong();
        }));
    }
    qint64 ordini() { return numero("SELECT COUNT(*) AS n FROM comande"); }
    Comanda ordine(qint64 id) { return await(s().repo().caricaComanda(id)).comanda; }
    QString stato(qint64 id) { return ordine(id).stato; }

    // A counter order opened at HH:MM with free rows of one piece each.
    qint64 banco(QTime ora, const QList<std::pair<QString, qint64>>& righe) {
        orologio->set(QDateTime(QDate(2026, 3, 14), ora));
        const qint64 id = await(s().repo().apriComanda(0));
        for (const auto& [descrizione, cent] : righe) {
            await(s().repo().aggiungiVoceLibera(id, descrizione, cent, 1));
        }
        orologio->set(QDateTime(QDate(2026, 3, 14), QTime(20, 30)));
        return id;
    }
    void inviate(qint64 id) {
        await(s().repo().segnaInviate(await(s().repo().caricaComanda(id)).righe));
    }
    // A printed receipt paying `cent` of the order.
    void pagato(qint64 id, qint64 cent) {
        NuovoDocumento d;
        d.comandaId = id;
        d.pagamenti = {
            {ModalitaPagamento{1, QStringLiteral("Contanti"), QStringLiteral("CONTANTI"), 1, 1, 1},
             cent, 0}};
        d.importoQuota = cent;
        d.tipo = kCommerciale;
        const qint64 doc = await(s().conto().creaDocumento(d));
        await(s().conto().segnaStampato(doc, 1, 1));
    }
    // One after a pre-bill, one with a sent row, one with a printed receipt.
    void treConti() {
        preconto = banco(QTime(19, 5), {{"Spritz", 450}, {"Tramezzino", 350}});
        await(s().repo().segnaPreconto(preconto));
        inviato = banco(QTime(19, 40), {{"Bigoli", 1200}});
        inviate(inviato);
        ricevuta = banco(QTime(20, 10), {{"Pranzo", 2000}});
        pagato(ricevuta, 500);
        // Not bills: an empty counter order and a table's.
        banco(QTime(18, 0), {});
        const qint64 tavolo = await(s().repo().apriComanda(2, 3));
        await(s().repo().aggiungiVoceLibera(tavolo, QStringLiteral("Acqua"), 250, 1));
    }

    // ---- What is on screen

    Navigatore& navi() const { return nav(); }
    QAbstractButton* voceBanco() const {
        for (QWidget* w : conTesto(finestra.get(), QStringLiteral("Banco"))) {
            if (auto* v = qobject_cast<VoceMenu*>(w)) return v;
        }
        return nullptr;
    }
    void premiBanco() {
        QAbstractButton* v = voceBanco();
        ASSERT_NE(v, nullptr);
        clicca(v);
    }
    ComandaScreen* paginaComanda() const {
        return qobject_cast<ComandaScreen*>(nav().paginaInCima());
    }
    bool comandaPronta() const {
        ComandaScreen* p = paginaComanda();
        return p != nullptr && ((p->pannello() != nullptr && p->pannello()->isVisible()) ||
                                (p->barra() != nullptr && p->barra()->isVisible()));
    }
    Sovrapposizione* scelta() const {
        auto* d = qobject_cast<Sovrapposizione*>(nav().inCima());
        return d != nullptr && trova(d, QStringLiteral("scegli_conto_banco")) != nullptr ? d
                                                                                        : nullptr;
    }
    bool attendiScelta() { return attendi([&] { return scelta() != nullptr; }); }
    QList<RigaContoBanco*> righe() const {
        QList<RigaContoBanco*> fuori;
        if (scelta() == nullptr) return fuori;
        fuori = scelta()->findChildren<RigaContoBanco*>();
        std::sort(fuori.begin(), fuori.end(), [](QWidget* a, QWidget* b) {
            return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
        });
        return fuori;
    }
    static QStringList testi(const RigaConto* r) {
        QStringList fuori;
        for (const RigaConto::Testo& t : r->testi()) fuori << t.intero;
        return fuori;
    }
    QString titoloDialogo() const {
        auto* d = qobject_cast<Sovrapposizione*>(nav().inCima());
        auto* l = d != nullptr ? trova<QLabel>(d, QStringLiteral("conferma_titolo")) : nullptr;
        return l != nullptr ? l->text() : QString();
    }
    QString testoDialogo() const {
        auto* d = qobject_cast<Sovrapposizione*>(nav().inCima());
        auto* l = d != nullptr ? trova<QLabel>(d, QStringLiteral("conferma_testo")) : nullptr;
        return l != nullptr ? l->text() : QString();
    }
    // Taps the button with that text in the dialog on top.
    void nelDialogo(const QString& testo) {
        QWidget* cima = nav().inCima();
        ASSERT_NE(cima, nullptr);
        QWidget* b = trovaTesto(cima, testo);
        ASSERT_NE(b, nullptr) << testo.toStdString();
        clicca(b);
    }
    QString avviso() const {
        return nav().avvisi()->isVisible() ? nav().avvisi()->testo() : QString();
    }
    // Only the frame is left: no page, no dialog.
    bool soloCornice() const { return nav().voci() == 1; }

    // Whether some pixel of the rectangle is near the colour.
    static bool contiene(const QImage& img, QRect area, QColor colore) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (std::abs(c.red() - colore.red()) + std::abs(c.green() - colore.green()) +
                        std::abs(c.blue() - colore.blue()) <
                    24) {
                    return true;
                }
            }
        }
        return false;
    }

    EscposDouble cucina;
    EscposDouble bar;
    CustomDouble custom;
    qint64 anna = 0;
    qint64 luca = 0;
    QString pinAnna;
    qint64 preconto = 0;
    qint64 inviato = 0;
    qint64 ricevuta = 0;
};

class BancoMisure : public BancoTest, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override {
        BancoTest::SetUp();
        finestra->resize(GetParam());
        ASSERT_TRUE(attendi([&] { return nav().width() == GetParam().width(); }));
    }
    QString misura() const {
        return QStringLiteral("%1x%2").arg(GetParam().width()).arg(GetParam().height());
    }
};

enum class Uscita { indietro, escape, blocco };

}  // namespace

// No open bill: "Banco" opens a new counter order at once, its page without
// move, covers or cover line; left empty, however the page goes, the order is
// cancelled and never listed.
TEST_P(BancoMisure, WithoutOpenBillsBancoOpensANewCounterOrderAtOnce) {
    qint64 ultimo = 0;
    for (Uscita uscita : {Uscita::indietro, Uscita::escape, Uscita::blocco}) {
        SCOPED_TRACE(static_cast<int>(uscita));
        const qint64 prima = ordini();
        premiBanco();
        ASSERT_TRUE(attendi([&] { return comandaPronta(); }));
        EXPECT_EQ(nav().voci(), 2);  // no chooser went before it
        ComandaScreen* pagina = paginaComanda();
        const qint64 id = pagina->comandaId();
        EXPECT_GT(id, ultimo);
        ultimo = id;
        EXPECT_EQ(ordini(), prima + 1);
        const Comanda c = ordine(id);
        EXPECT_EQ(c.tavoloId, std::nullopt);
        EXPECT_EQ(c.coperti, 0);
        EXPECT_EQ(c.costoCopertoCent, 0);
        EXPECT_EQ(c.operatore, std::optional<QString>(QStringLiteral("Anna")));
        EXPECT_EQ(c.stato, kAperta);

        // "Banco" as its title; no move control, no covers button, no cover line.
        QWidget* titolo = trovaTesto(pagina, QStringLiteral("Banco"));
        ASSERT_NE(titolo, nullptr);
        EXPECT_TRUE(titolo->isVisible());
        for (const char* nome : {"Sposta", "Sposta o unisci il tavolo", "coperti", "riga_coperto"}) {
            SCOPED_TRACE(nome);
            QWidget* w = trova(pagina, QString::fromUtf8(nome));
            if (w == nullptr) w = trovaTesto(pagina, QString::fromUtf8(nome));
            EXPECT_TRUE(w == nullptr || !w->isVisible());
        }
        if (BarraTelefono* barra = pagina->barra()) {
            EXPECT_FALSE(trova<QLabel>(barra, QStringLiteral("riepilogo"))->text().contains(
                QStringLiteral("coperto")));
        }
        if (uscita == Uscita::indietro) salvaSchermata(finestra.get(), "banco_comanda_" + misura());

        if (uscita == Uscita::indietro) {
            clicca(trovaTesto(pagina, QStringLiteral("Indietro")));
        } else if (uscita == Uscita::escape) {
            premi(finestra.get(), Qt::Key_Escape);
        } else {
            // Another operator at the lock layer: every page closes.
            s().sessione().esci();
            entra(luca);
            entra(anna);
        }
        ASSERT_TRUE(attendi([&] { return soloCornice(); }));
        ASSERT_TRUE(attendi([&] { return stato(id) == kAnnullata; }));
        EXPECT_TRUE(ordine(id).chiusaIl.has_value());
        EXPECT_TRUE(await(s().repo().contiBancoAperti()).isEmpty());
    }

    // Never listed: with one bill holding a row the chooser shows that one only.
    const qint64 caffe = banco(QTime(20, 0), {{"Caffè", 120}});
    premiBanco();
    ASSERT_TRUE(attendiScelta());
    ASSERT_EQ(righe().size(), 1);
    EXPECT_EQ(testi(righe().at(0)), (QStringList{"Banco", "1,20", "da 20:00"}));
    nelDialogo(QStringLiteral("Annulla"));
    ASSERT_TRUE(attendi([&] { return soloCornice(); }));
    EXPECT_EQ(stato(caffe), kAperta);
}

// The chooser: the bills in opening order with their texts and colours;
// "Annulla" and a tap outside create nothing; "Nuovo conto" and a chosen bill
// open their order page.
TEST_P(BancoMisure, TheChooserListsTheOpenCounterBillsAndOpensTheChosenOne) {
    treConti();
    const qint64 prima = ordini();
    premiBanco();
    ASSERT_TRUE(attendiScelta());
    Sovrapposizione* dialogo = scelta();
    EXPECT_NE(trovaTesto(dialogo, QStringLiteral("Conti al banco aperti")), nullptr);
    auto* spiega = qobject_cast<QLabel*>(trovaTesto(
        dialogo, QStringLiteral("Tocca il conto da riprendere oppure apri un conto nuovo.")));
    ASSERT_NE(spiega, nullptr);
    EXPECT_EQ(spiega->palette().color(QPalette::WindowText), QColor::fromRgba(coloreTestoSecondario));
    EXPECT_TRUE(nav().rect().contains(dialogo->carta()->geometry()));

    const QList<RigaContoBanco*> r = righe();
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(testi(r.at(0)), (QStringList{"Banco", "8,00", "Preconto · da 19:05"}));
    EXPECT_EQ(testi(r.at(1)), (QStringList{"Banco", "12,00", "da 19:40"}));
    EXPECT_EQ(testi(r.at(2)), (QStringList{"Banco", "15,00", "da 20:10"}));
    for (RigaContoBanco* riga : r) {
        SCOPED_TRACE(testi(riga).join(", ").toStdString());
        EXPECT_TRUE(riga->isVisible());
        EXPECT_EQ(riga->pulsanteElimina()->toolTip(), "Elimina il conto");
        EXPECT_GE(riga->pulsanteElimina()->height(), kBersaglioMinimo);
        // Whole: each text shows as it is.
        for (const RigaConto::Testo& t : riga->testi()) EXPECT_EQ(t.mostrato, t.intero);
    }

    // Amber after a pre-bill (square amber, dark icon); else the accent's tint
    // with the accent square and a white icon.
    struct Colori {
        QColor riga, quadrato, icona;
    };
    const Colori ambra{QColor::fromRgba(0xFFFFF4DF), QColor::fromRgba(0xFFF2B84B),
                       QColor::fromRgba(0xFF1D232B)};
    const Colori accento{QColor::fromRgba(C.petrolioVelo), QColor::fromRgba(C.petrolio),
                         QColor(Qt::white)};
    for (int i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        const Colori& atteso = i == 0 ? ambra : accento;
        const QImage img = r.at(i)->grab().toImage();
        const int h = r.at(i)->height();
        EXPECT_EQ(coloreIn(r.at(i), QPoint(5, h / 2)), atteso.riga);
        EXPECT_EQ(coloreIn(r.at(i), QPoint(32, (h - 40) / 2 + 3)), atteso.quadrato);
        EXPECT_TRUE(contiene(img, QRect(21, (h - 40) / 2 + 9, 22, 22), atteso.icona));
    }
    salvaSchermata(finestra.get(), "banco_scelta_ambra_" + misura());

    // "Annulla", then a tap outside: nothing opens, nothing is created.
    nelDialogo(QStringLiteral("Annulla"));
    ASSERT_TRUE(attendi([&] { return soloCornice(); }));
    premiBanco();
    ASSERT_TRUE(attendiScelta());
    cliccaFinestra(finestra.get(), QPoint(3, 3));
    ASSERT_TRUE(attendi([&] { return soloCornice(); }));
    EXPECT_EQ(ordini(), prima);

    // "Nuovo conto": a new counter order and its page.
    premiBanco();
    ASSERT_TRUE(attendiScelta());
    QWidget* nuovo = trovaTesto(scelta(), QStringLiteral("Nuovo conto"));
    ASSERT_NE(nuovo, nullptr);
    EXPECT_GE(nuovo->height(), kBersaglioMinimo);
    clicca(nuovo);
    ASSERT_TRUE(attendi([&] { return comandaPronta(); }));
    const qint64 id = paginaComanda()->comandaId();
    EXPECT_EQ(ordini(), prima + 1);
    EXPECT_EQ(ordine(id).tavoloId, std::nullopt);
    EXPECT_EQ(ordine(id).coperti, 0);
    clicca(trovaTesto(paginaComanda(), QStringLiteral("Indietro")));
    ASSERT_TRUE(attendi([&] { return stato(id) == kAnnullata; }));

    // A chosen bill opens its page and stays open when left.
    premiBanco();
    ASSERT_TRUE(attendiScelta());
    clicca(righe().at(1), QPoint(90, 20));
    ASSERT_TRUE(attendi([&] { return comandaPronta(); }));
    EXPECT_EQ(paginaComanda()->comandaId(), inviato);
    premi(finestra.get(), Qt::Key_Escape);
    ASSERT_TRUE(attendi([&] { return soloCornice(); }));
    attendiDatabase();
    EXPECT_EQ(stato(inviato), kAperta);
}

// More bills than the window holds: the dialog stays inside it with its
// buttons, and the list scrolls to the last bill.
TEST_P(BancoMisure, ManyBillsScrollInsideTheDialog) {
    for (int i = 0; i < 14; ++i) banco(QTime(18, i * 4), {{"Caffè", 120 + i}});
    premiBanco();
    ASSERT_TRUE(attendiScelta());
    Sovrapposizione* dialogo = scelta();
    ASSERT_TRUE(attendi([&] { return dialogo->carta()->height() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(nav().rect().contains(dialogo->carta()->geometry()));
    for (const char* testo : {"Annulla", "Nuovo conto"}) {
        SCOPED_TRACE(testo);
        QWidget* b = trovaTesto(dialogo, QString::fromUtf8(testo));
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(dialogo->carta()->rect().contains(
            QRect(b->mapTo(dialogo->carta(), QPoint(0, 0)), b->size())));
    }
    auto* area = righe().at(0)->parentWidget()->parentWidget()->parentWidget();
    auto* scorre = qobject_cast<QScrollArea*>(area);
    ASSERT_NE(scorre, nullptr);
    EXPECT_GT(scorre->verticalScrollBar()->maximum(), 0);
    mostraInArea(scorre, righe().last());
    QCoreApplication::processEvents();
    EXPECT_EQ(testi(righe().last()).last(), "da 18:52");
    clicca(righe().last(), QPoint(90, 20));
    ASSERT_TRUE(attendi([&] { return comandaPronta(); }));
    EXPECT_EQ(ordine(paginaComanda()->comandaId()).apertaIl, "2026-03-14T18:52:00");
}

INSTANTIATE_TEST_SUITE_P(Misure, BancoMisure, ::testing::Values(QSize(1280, 720), QSize(400, 800)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return info.param.width() >= 600 ? std::string("tablet")
                                                              : std::string("telefono");
                         });

// Deleting from the chooser, as an operator without the voids permission:
// nothing sent asks nothing; a sent row asks the permission first and
// mentions the kitchen; a bill with a receipt is refused with the chooser
// left open; each deletion shows the chooser again without the bill.
TEST_F(BancoTest, DeletingFromTheChooserAsksFirst) {
    treConti();
    entra(luca);
    ASSERT_FALSE(s().sessione().puo(Permesso::annulli));
    const qint64 prima = ordini();
    premiBanco();
    ASSERT_TRUE(attendiScelta());

    // Nothing sent: the confirmation at once, no kitchen paragraph.
    Sovrapposizione* primo = scelta();
    clicca(righe().at(0)->pulsanteElimina());
    ASSERT_TRUE(attendi([&] { return titoloDialogo() == "Eliminare il conto?"; }));
    EXPECT_EQ(testoDialogo(), "Il conto al banco di 8,00 € si elimina con tutte le sue voci.");
    QWidget* elimina = trovaTesto(nav().inCima(), QStringLiteral("Elimina il conto"));
    ASSERT_NE(elimina, nullptr);
    EXPECT_EQ(coloreIn(elimina, QPoint(elimina->width() / 2, 3)), QColor::fromRgba(0xFFB3261E));
    clicca(elimina);
    ASSERT_TRUE(attendi([&] { return scelta() != nullptr && scelta() != primo; }));
    EXPECT_EQ(stato(preconto), kAnnullata);
    EXPECT_EQ(ordine(preconto).nota, std::optional<QString>(QStringLiteral("Conto eliminato")));
    ASSERT_EQ(righe().size(), 2);
    EXPECT_EQ(testi(righe().at(0)).last(), "da 19:40");

    // A sent row's delete asks for the permission first.
    const auto eliminaInviato = [&] {
        clicca(righe().at(0)->pulsanteElimina());
        return attendi([&] { return trova(nav().inCima(), "tastierino_pin") != nullptr; });
    };
    const auto tuttoResta = [&] {
        ASSERT_TRUE(attendi([&] { return scelta() != nullptr; }));
        EXPECT_EQ(righe().size(), 2);
        EXPECT_EQ(stato(inviato), kAperta);
    };
    // Refused, nothing changes.
    ASSERT_TRUE(eliminaInviato());
    nelDialogo(QStringLiteral("Annulla"));
    tuttoResta();
    // Granted with a PIN that holds it: the kitchen paragraph.
    ASSERT_TRUE(eliminaInviato());
    scrivi(finestra.get(), pinAnna);
    ASSERT_TRUE(attendi([&] { return titoloDialogo() == "Eliminare il conto?"; }));
    EXPECT_EQ(testoDialogo(),
              "Il conto al banco di 12,00 € si elimina con tutte le sue voci.\n\n" + kCucina);
    salvaSchermata(finestra.get(), "banco_elimina_cucina_1280x720");
    // "Annulla" keeps it, and the chooser.
    nelDialogo(QStringLiteral("Annulla"));
    tuttoResta();
    // Asked again, and this time deleted.
    ASSERT_TRUE(eliminaInviato());
    scrivi(finestra.get(), pinAnna);
    ASSERT_TRUE(attendi([&] { return titoloDialogo() == "Eliminare il conto?"; }));
    nelDialogo(QStringLiteral("Elimina il conto"));
    ASSERT_TRUE(attendi([&] { return scelta() != nullptr && righe().size() == 1; }));
    EXPECT_EQ(stato(inviato), kAnnullata);

    // A printed receipt: the refusal in the snack bar, the chooser still open.
    Sovrapposizione* ultimo = scelta();
    clicca(righe().at(0)->pulsanteElimina());
    ASSERT_TRUE(attendi([&] { return titoloDialogo() == "Eliminare il conto?"; }));
    EXPECT_EQ(testoDialogo(), "Il conto al banco di 15,00 € si elimina con tutte le sue voci.");
    nelDialogo(QStringLiteral("Elimina il conto"));
    ASSERT_TRUE(attendi([&] { return avviso() == kTestoRifiuto; }));
    EXPECT_EQ(scelta(), ultimo);
    EXPECT_EQ(righe().size(), 1);
    EXPECT_EQ(stato(ricevuta), kAperta);
    nelDialogo(QStringLiteral("Annulla"));
    ASSERT_TRUE(attendi([&] { return soloCornice(); }));
    EXPECT_EQ(ordini(), prima);
}

// Deleting the only open counter bill closes the chooser and opens nothing.
TEST_F(BancoTest, DeletingTheOnlyBillOpensNothing) {
    const qint64 id = banco(QTime(20, 0), {{"Caffè", 120}});
    const qint64 prima = ordini();
    premiBanco();
    ASSERT_TRUE(attendiScelta());
    clicca(righe().at(0)->pulsanteElimina());
    ASSERT_TRUE(attendi([&] { return titoloDialogo() == "Eliminare il conto?"; }));
    EXPECT_EQ(testoDialogo(), "Il conto al banco di 1,20 € si elimina con tutte le sue voci.");
    nelDialogo(QStringLiteral("Elimina il conto"));
    ASSERT_TRUE(attendi([&] { return stato(id) == kAnnullata; }));
    ASSERT_TRUE(attendi([&] { return soloCornice(); }));
    attendiDatabase();
    QCoreApplication::processEvents();
    EXPECT_TRUE(soloCornice());
    EXPECT_EQ(ordini(), prima);
}

// A failure of the flow is logged and shown, never dropped; the frame stays usable.
TEST_F(BancoTest, AFailureOfTheFlowIsShown) {
    eseguiSql(s().db(), QStringLiteral("ALTER TABLE comanda_righe RENAME TO comanda_righe_via"));
    premiBanco();
    ASSERT_TRUE(attendi([&] { return avviso() == kErroreGenerico; }));
    EXPECT_TRUE(soloCornice());
    eseguiSql(s().db(), QStringLiteral("ALTER TABLE comanda_righe_via RENAME TO comanda_righe"));
    nav().avvisi()->nascondi();
    premiBanco();
    ASSERT_TRUE(attendi([&] { return comandaPronta(); }));
}

// A whole counter sale: products added, sent to the kitchen, paid in cash on
// the bill page; the order closes and is no longer offered.
TEST_F(BancoTest, AWholeCounterSale) {
    premiBanco();
    ASSERT_TRUE(attendi([&] { return comandaPronta(); }));
    ComandaScreen* pagina = paginaComanda();
    const qint64 id = pagina->comandaId();
    for (const char* prodotto : {"Tiramisù", "Caffè"}) {
        SCOPED_TRACE(prodotto);
        QWidget* tile = nullptr;
        ASSERT_TRUE(attendi([&] {
            tile = trovaTesto(pagina->listino(), QString::fromUtf8(prodotto));
            return tile != nullptr && tile->isVisible();
        }));
        const int prima = static_cast<int>(await(s().repo().caricaComanda(id)).righe.size());
        clicca(tile);
        ASSERT_TRUE(attendi([&] {
            return await(s().repo().caricaComanda(id)).righe.size() == prima + 1;
        }));
    }
    auto* invia = trova<QAbstractButton>(pagina, QStringLiteral("invia"));
    ASSERT_NE(invia, nullptr);
    ASSERT_TRUE(attendi([&] { return invia->text() == "Invia in cucina · 2 nuovi"; }));
    EXPECT_TRUE(invia->isEnabled());
    salvaSchermata(finestra.get(), "banco_vendita_1280x720");
    clicca(invia);
    EXPECT_TRUE(cucina.attendiFogli(1, 5s));
    EXPECT_TRUE(bar.attendiFogli(1, 5s));
    ASSERT_TRUE(attendi([&] { return !pagina->occupato(); }));
    ASSERT_TRUE(attendi([&] { return await(s().repo().caricaComanda(id)).daInviare() == 0; }));

    // The bill page: "Conto · Banco", no cover line.
    clicca(trovaTesto(pagina, QStringLiteral("Conto")));
    ContoScreen* conto = nullptr;
    ASSERT_TRUE(attendi([&] {
        conto = qobject_cast<ContoScreen*>(nav().paginaInCima());
        return conto != nullptr && conto->calcolo().has_value();
    }));
    EXPECT_EQ(conto->comandaId(), id);
    QWidget* titolo = trovaTesto(conto, QStringLiteral("Conto · Banco"));
    ASSERT_NE(titolo, nullptr);
    EXPECT_TRUE(titolo->isVisible());
    for (QLabel* l : conto->findChildren<QLabel*>()) {
        if (!l->isVisible()) continue;
        EXPECT_FALSE(l->text().startsWith(QStringLiteral("Coperto"))) << l->text().toStdString();
    }
    salvaSchermata(finestra.get(), "banco_conto_1280x720");

    // Paid in cash, the receipt printed: both pages close and the order is closed.
    auto* azione = trova<QAbstractButton>(conto, QStringLiteral("azione"));
    ASSERT_NE(azione, nullptr);
    ASSERT_TRUE(attendi([&] { return azione->isEnabled(); }));
    // The send's message lies over the button until it goes by itself.
    nav().avvisi()->nascondi();
    clicca(azione);
    ASSERT_TRUE(attendi([&] { return soloCornice(); }, 10000))
        << titoloDialogo().toStdString() << " / " << testoDialogo().toStdString() << " / "
        << avviso().toStdString() << " / " << nav().voci();
    ASSERT_TRUE(attendi([&] { return stato(id) == kChiusa; }));
    EXPECT_EQ(avviso(), "Scontrino n. 7 emesso.");
    EXPECT_TRUE(await(s().repo().contiBancoAperti()).isEmpty());
    EXPECT_TRUE(custom.violazioni().isEmpty());

    // Gone from the bills: "Banco" now starts a new sale at once.
    nav().avvisi()->nascondi();
    premiBanco();
    ASSERT_TRUE(attendi([&] { return comandaPronta(); }));
    EXPECT_NE(paginaComanda()->comandaId(), id);
    EXPECT_EQ(nav().voci(), 2);
}

// The calling page gone while a new counter order was being written: its
// page never opens, and the order does not stay open empty.
class BancoFlusso : public ProvaServizi {};

TEST_F(BancoFlusso, ANewCounterOrderWhosePageCannotOpenIsCancelled) {
    pagina(new QWidget);
    auto* schermo = new QWidget;
    nav().push(schermo);
    ASSERT_TRUE(mostra(finestra.get()));
    auto primo = std::make_shared<QSemaphore>();
    auto secondo = std::make_shared<QSemaphore>();
    auto fermo = std::make_shared<std::atomic_bool>(false);
    (void)s().db().run([primo](Conn&) { primo->acquire(); });
    const QFuture<void> fatto =
        apriBanco(schermo, {s().repo(), nav(), permesso(), *pendenti}, rotte);
    // The read of the open bills runs, then the worker waits again: the new
    // order queues behind it once the empty list has arrived.
    (void)s().db().run([secondo, fermo](Conn&) {
        fermo->store(true);
        secondo->acquire();
    });
    primo->release();
    ASSERT_TRUE(attendi([&] { return fermo->load(); }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(nav().pop());
    secondo->release();
    ASSERT_TRUE(attendiFuturo(fatto));
    attendiDatabase();
    QCoreApplication::processEvents();
    attendiDatabase();
    EXPECT_TRUE(rotte.aperte.isEmpty());
    const QList<Comanda> banco = await(s().db().run([this](Conn& c) {
        const Comande& co = s().db().comande();
        return co.select().where(co.tavoloId.isNull()).get(c);
    }));
    ASSERT_EQ(banco.size(), 1);
    EXPECT_EQ(banco.at(0).stato, kAnnullata);
}
