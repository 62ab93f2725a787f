#pragma once

#include <QFuture>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "harness/pagina_demo.h"
#include "ui/navigatore.h"
#include "ui/rotte.h"

namespace tavolex::test {

// Routes that only record what a screen asked to open ("comanda 12",
// "sostituisci comanda 12", "conto 12", "banco", "impostazioni") and answer
// at once; sections and the settings are placeholder pages with their name.
// A replacement also shows the page `paginaComanda` builds, when a test
// gives one.
class RotteFinte : public ui::Rotte {
public:
    QFuture<void> apriComanda(qint64 comandaId) override {
        aperte << QStringLiteral("comanda %1").arg(comandaId);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> sostituisciComanda(QWidget* vecchia, qint64 comandaId) override {
        aperte << QStringLiteral("sostituisci comanda %1").arg(comandaId);
        if (navigatore != nullptr && paginaComanda) {
            (void)navigatore->sostituisci(vecchia, paginaComanda(comandaId));
        }
        return QtFuture::makeReadyFuture();
    }
    QFuture<bool> apriConto(qint64 comandaId) override {
        aperte << QStringLiteral("conto %1").arg(comandaId);
        return QtFuture::makeReadyFuture(contoChiuso);
    }
    QFuture<void> apriBanco(QWidget*) override {
        aperte << QStringLiteral("banco");
        return QtFuture::makeReadyFuture();
    }
    QWidget* creaSezione(ui::Sezione sezione) override {
        return paginaSegnaposto(ui::nomeSezione(sezione));
    }
    QWidget* creaImpostazioni() override {
        aperte << QStringLiteral("impostazioni");
        return paginaSegnaposto(QStringLiteral("Impostazioni"), true);
    }

    // What was asked, in order.
    QStringList aperte;
    // What apriConto answers.
    bool contoChiuso = false;
    // Where a replacement puts the page it builds; none: it is only recorded.
    ui::Navigatore* navigatore = nullptr;
    std::function<QWidget*(qint64 comandaId)> paginaComanda;
};

}  // namespace tavolex::test
