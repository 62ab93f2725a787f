#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <chrono>

#include "comanda/prova_comanda.h"
#include "doubles/escpos_double.h"
#include "doubles/loopback.h"
#include "ui/barra_avvisi.h"

namespace tavolex::test {

// The order page with its ticket printers on loopback doubles: printer 1
// "Cucina" (antipasti to desserts) and printer 2 "Bar" (drinks and wines).
class ProvaCucina : public ProvaComanda {
protected:
    void SetUp() override {
        ProvaComanda::SetUp();
        // Before anything can print: the first data points every printer,
        // and the fiscal one, at the LAN.
        eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET ip = '127.0.0.1'"));
        eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET porta = ? WHERE id = 1"),
                  {cucina.porta()});
        eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET porta = ? WHERE id = 2"),
                  {bar.porta()});
        eseguiSql(s().db(), QStringLiteral("UPDATE azienda SET rt_ip = '127.0.0.1', rt_porta = ?"),
                  {portaChiusa()});
        const qint64 altrove = await(s().db().run([](Conn& c) {
            return c
                .select(QStringLiteral("SELECT COUNT(*) AS n FROM stampanti WHERE ip <> "
                                       "'127.0.0.1'"))
                .first()
                .value(QStringLiteral("n"))
                .toLongLong();
        }));
        ASSERT_EQ(altrove, 0);
    }

    // The sheets a printer received, decoded, once there are `quanti`.
    static QStringList foglio(const EscposDouble& d, std::size_t n) {
        EXPECT_TRUE(d.attendiFogli(n + 1, std::chrono::seconds(5)));
        const auto fogli = d.fogli();
        return n < fogli.size() ? EscposDouble::decodifica(fogli.at(n)) : QStringList();
    }

    using ProvaComanda::inviata;
    bool inviata(qint64 comandaId, qint64 rigaId) {
        for (const RigaVista& r : await(repo->caricaComanda(comandaId)).righe) {
            if (r.riga.id == rigaId) return r.riga.stampataIl.has_value();
        }
        return false;
    }

    QString avviso() const { return nav().avvisi()->isVisible() ? nav().avvisi()->testo() : QString(); }
    // The confirmation open now: its title and text, empty when none.
    QString titoloDialogo() const {
        auto* l = trova<QLabel>(finestra.get(), QStringLiteral("conferma_titolo"));
        return l != nullptr && l->isVisible() ? l->text() : QString();
    }
    QString testoDialogo() const {
        auto* l = trova<QLabel>(finestra.get(), QStringLiteral("conferma_testo"));
        return l != nullptr && l->isVisible() ? l->text() : QString();
    }
    // Taps the shown button with that text (in a dialog or on the page).
    void scegli(const QString& testo) {
        QWidget* b = trovaTesto(finestra.get(), testo);
        ASSERT_NE(b, nullptr) << testo.toStdString();
        clicca(b);
        eliminaRimandati();
    }
    bool attendiDialogo(const QString& titolo) {
        return attendi([&] { return titoloDialogo() == titolo; });
    }

    EscposDouble cucina;
    EscposDouble bar;
};

}  // namespace tavolex::test
