#pragma once

#include <QCryptographicHash>

#include "data/sblocco.h"
#include "harness/prova_servizi.h"
#include "screens/accesso/accesso_screen.h"
#include "support/scripted_random.h"
#include "support/test_db.h"
#include "ui/navigatore.h"

namespace tavolex::test {

// A key of the tests' own: the build's key never appears in a test.
inline const ChiaveSblocco kChiaveProva{"00112233445566778899aabbccddeeff0011223344556677",
                                        "PROVA-SBLOCCO-1234"};

// The access screen over the program's services, as the lock layer shows it:
// the single page of a navigator of its own.
class ProvaAccesso : public ProvaServizi {
protected:
    void TearDown() override {
        nav.reset();
        eliminaRimandati();
        ProvaServizi::TearDown();
    }

    OperatoriRepo& operatori() const { return s().operatori(); }
    ZeltoRepo& repo() const { return s().repo(); }
    ContoRepo& conto() const { return s().conto(); }
    Sessione& sessione() const { return s().sessione(); }

    // An operator with the PIN the scripted source draws.
    qint64 operatore(const QString& nome, quint32 pin, bool responsabile = false) {
        random->script({pin});
        return await(operatori().salva(nome, responsabile)).id;
    }

    ui::AccessoScreen* apri(QSize misura = {1280, 720}) {
        attendiFuturo(sessione().carica());
        nav = std::make_unique<ui::Navigatore>();
        nav->resize(misura);
        schermo = new ui::AccessoScreen(
            {repo(), conto(), operatori(), sessione(), *nav, orologio, kChiaveProva, random});
        nav->push(schermo);
        EXPECT_TRUE(mostra(nav.get()));
        return schermo;
    }

    // Taps the shown widget with that text once it is laid out, as a finger
    // would; false when none shows up.
    bool tocca(const QString& testo, const QWidget* dentro = nullptr) {
        QWidget* w = nullptr;
        const bool visto = attendi([&] {
            eliminaRimandati();
            w = trovaTesto(dentro ? dentro : nav.get(), testo);
            return w != nullptr && w->isVisible() && w->width() > 0;
        });
        if (!visto) return false;
        QCoreApplication::processEvents();
        clicca(w);
        return true;
    }

    static QString hashPin(const QString& sale, const QString& pin) {
        return QString::fromLatin1(
            QCryptographicHash::hash((sale + ":" + pin).toUtf8(), QCryptographicHash::Sha256)
                .toHex());
    }

    std::shared_ptr<ScriptedRandom>& random = casuale;
    std::unique_ptr<ui::Navigatore> nav;
    ui::AccessoScreen* schermo = nullptr;
};

}  // namespace tavolex::test
