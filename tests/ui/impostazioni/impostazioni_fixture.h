#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <memory>

#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "doubles/escpos_double.h"
#include "doubles/loopback.h"
#include "harness/prova_servizi.h"
#include "screens/impostazioni/dati_locale.h"
#include "screens/impostazioni/impostazioni_screen.h"
#include "screens/impostazioni/preconto.h"
#include "screens/impostazioni/riquadro.h"
#include "screens/impostazioni/scheda_stampante.h"
#include "screens/impostazioni/stampanti.h"
#include "support/test_db.h"
#include "ui/navigatore.h"
#include "ui/widgets.h"

namespace tavolex::test {

// The settings page over the program's services, with every printer of the
// first data pointed at loopback doubles before anything can print: the two
// ticket printers at the ESC/POS double, the fiscal printer at the Custom
// double.
class ImpostazioniFixture : public ProvaServizi {
protected:
    void SetUp() override {
        ProvaServizi::SetUp();
        eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET ip = '127.0.0.1', porta = ?"),
                  {cucina.porta()});
        eseguiSql(
            s().db(),
            QStringLiteral("UPDATE azienda SET rt_ip = '127.0.0.1', rt_porta = ? WHERE id = 1"),
            {custom.porta()});
    }

    ui::ServiziImpostazioni servizi() {
        return {s().conto(), s().stampaFiscale(), s().stampaCucina(), orologio,
                s().repo(),  s().operatori(),     s().sessione(),     nav()};
    }
    // The page pushed above a first page, as the main frame does, every
    // card with its data.
    ui::ImpostazioniScreen* apri() {
        spingi();
        EXPECT_TRUE(mostra(finestra.get()));
        EXPECT_TRUE(attendi([&] {
            return fiscale() != nullptr && comanda(1) != nullptr &&
                   schermo->findChild<ui::_DatiLocale*>()->caricato() &&
                   schermo->findChild<ui::_Preconto*>()->caricato();
        }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        return schermo;
    }

    // The page pushed above a first page, without waiting for anything.
    ui::ImpostazioniScreen* spingi() {
        if (nav().pagine() == 0) pagina(new QWidget);
        schermo = new ui::ImpostazioniScreen(servizi());
        nav().push(schermo);
        return schermo;
    }

    ui::_SchedaStampante* fiscale() const {
        auto* f = schermo->findChild<ui::_StampanteFiscale*>();
        return f ? f->scheda() : nullptr;
    }
    ui::_SchedaStampante* comanda(qint64 id) const {
        auto* c = schermo->findChild<ui::_StampantiComande*>();
        return c ? c->scheda(id) : nullptr;
    }
    // Scrolls the page until the widget is in sight, as a finger would.
    void vedi(QWidget* w) {
        auto* area = trova<QScrollArea>(schermo, "area_impostazioni");
        mostraInArea(area, w, 0, 60);
        QCoreApplication::processEvents();
    }
    // A tap on a button of the page, scrolled into sight first. Pressed as a
    // button, not through the window: the page scrolls by finger, and its
    // gesture hands a press on to the widget under the pointer's global
    // position, which the offscreen platform knows only inside its 800 × 600
    // screen.
    void tocca(QWidget* w) {
        vedi(w);
        auto* b = qobject_cast<QAbstractButton*>(w);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible());
        if (b->isEnabled()) b->click();
        QCoreApplication::processEvents();
    }
    // Presses the card's button and waits until its job has ended.
    void salvaEProva(ui::_SchedaStampante* scheda, int ms = 8000) {
        tocca(scheda->bottone());
        ASSERT_TRUE(attendi([&] { return !scheda->occupata(); }, ms));
        attendiDatabase();
    }
    Azienda azienda() { return *await(s().conto().azienda()); }
    Stampante stampante(qint64 id) {
        for (const Stampante& st :
             await(s().db().run([this](Conn& c) { return s().conto().stampanti(c); })))
            if (st.id == id) return st;
        return {};
    }
    // A write the database refuses, to see a card's failure path.
    void guastaTabella(const QString& tabella, const QString& evento = QStringLiteral("UPDATE")) {
        eseguiSql(s().db(), QStringLiteral("CREATE TRIGGER guasto_%1_%2 BEFORE %2 ON %1 BEGIN "
                                           "SELECT RAISE(ABORT, 'disco guasto'); END")
                                .arg(tabella, evento));
    }

    EscposDouble cucina;
    CustomDouble custom;
    ui::ImpostazioniScreen* schermo = nullptr;
};

}  // namespace tavolex::test
