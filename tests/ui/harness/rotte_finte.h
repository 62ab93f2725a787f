#pragma once

#include <QFuture>
#include <QStringList>
#include <QWidget>

#include "harness/pagina_demo.h"
#include "ui/rotte.h"

namespace tavolex::test {

// Routes that only record what a screen asked to open ("comanda 12",
// "conto 12", "banco", "impostazioni") and answer at once; sections and the
// settings are placeholder pages with their name.
class RotteFinte : public ui::Rotte {
public:
    QFuture<void> apriComanda(qint64 comandaId) override {
        aperte << QStringLiteral("comanda %1").arg(comandaId);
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
};

}  // namespace tavolex::test
