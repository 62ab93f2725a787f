#pragma once

#include <QFuture>
#include <QStringList>
#include <QWidget>

#include "screens/shell/shell.h"
#include "ui/rotte.h"

namespace tavolex::test {

// Routes that only record what a screen asked to open ("comanda 12",
// "conto 12", "banco", "impostazioni") and answer at once; sections are pages
// with their name, as in the program before their screens exist.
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
        return ui::paginaSegnaposto(ui::nomeSezione(sezione));
    }
    QWidget* creaImpostazioni() override {
        aperte << QStringLiteral("impostazioni");
        return ui::paginaSegnaposto(QStringLiteral("Impostazioni"), true);
    }

    // What was asked, in order.
    QStringList aperte;
    // What apriConto answers.
    bool contoChiuso = false;
};

}  // namespace tavolex::test
