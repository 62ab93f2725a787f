#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "harness/prova_servizi.h"
#include "screens/listino/elenco_prodotti.h"
#include "screens/listino/listino_screen.h"
#include "support/test_db.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/transizione.h"

namespace tavolex::test {

// The price-list screen over the first data: Food "Antipasti" (4 products),
// "Primi" (8), "Secondi", "Contorni", "Dolci"; Beverage "Bevande" (5) and
// "Vini" (7 wines); printers "Cucina" (1) and "Bar" (2), both active.
class ProvaListino : public ProvaServizi {
protected:
    void SetUp() override {
        ProvaServizi::SetUp();
        listino = &s().listino();
        // Nothing here prints, but no address outside the loopback is left.
        eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET ip = '127.0.0.1'"));
        // Changes of look show at once, so what is checked or saved is the
        // final look.
        ui::Transizione::setDurata(0);
    }
    void TearDown() override {
        ProvaServizi::TearDown();
        ui::Transizione::setDurata(ui::Transizione::kDurata);
    }

    ui::ListinoScreen* apri() {
        schermo = new ui::ListinoScreen({*listino, nav(), importa}, rotte);
        pagina(schermo);
        EXPECT_TRUE(mostra(finestra.get()));
        EXPECT_TRUE(attendi([&] { return !righe().isEmpty(); }));
        return schermo;
    }

    ui::ElencoListino* elenco() const {
        return trova<ui::ElencoListino>(schermo, QStringLiteral("elenco_prodotti"));
    }
    QList<ui::RigaProdotto*> righe() const {
        ui::ElencoListino* e = elenco();
        return e != nullptr && e->isVisible() ? e->righe() : QList<ui::RigaProdotto*>{};
    }
    QStringList nomi() const {
        QStringList out;
        for (const ui::RigaProdotto* r : righe()) out << r->descrizione();
        return out;
    }
    ui::RigaProdotto* riga(const QString& nome) const {
        for (ui::RigaProdotto* r : righe()) {
            if (r->descrizione() == nome) return r;
        }
        return nullptr;
    }
    // Waits until the list shows exactly these products.
    bool attendiNomi(const QStringList& attesi) {
        return attendi([&] { return nomi() == attesi; });
    }

    ui::Sovrapposizione* inCima() const {
        return qobject_cast<ui::Sovrapposizione*>(nav().inCima());
    }
    QString avviso() const { return nav().avvisi()->testo(); }

    // The first row of a query; empty when there is none.
    SqlRow rigaSql(const QString& sql, const QVariantList& valori = {}) {
        const QList<SqlRow> righe =
            await(s().db().run([sql, valori](Conn& c) { return c.select(sql, valori); }));
        return righe.isEmpty() ? SqlRow{} : righe.first();
    }
    qint64 conta(const QString& sql, const QVariantList& valori = {}) {
        return rigaSql(sql, valori).value(QStringLiteral("n")).toLongLong();
    }

    ListinoRepo* listino = nullptr;
    ui::ListinoScreen* schermo = nullptr;
    // What "Importa da Excel" runs; none by default.
    std::function<void(QWidget*)> importa;
};

}  // namespace tavolex::test
