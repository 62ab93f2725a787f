/*
 * Puts one unconfirmed outcome to the user and turns the answer into a stored record and a settled
 * future. chiediEsito fills a shared Domanda and starts chiedi, which asks again until it has an
 * answer and passes it to registra. Each waiting step captures `self`, so the Domanda lives on
 * after chiediEsito returns. Whichever way it ends, the lock hold goes before the promise is
 * settled.
 */
#include "esiti/esito_incerto.h"

#include <QPointer>
#include <stdexcept>

#include "data/operatori_repo.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "ui/pendenti.h"

namespace tavolex::esiti {

using namespace ui;

PresaBlocco trattieniBlocco(Sessione& sessione) {
    sessione.trattieni();
    // The hold may outlive the session, so the release goes through a guarded pointer and does
    // nothing once the session is gone.
    QPointer<Sessione> guardia(&sessione);
    // The pointer held is null and only its deleter matters: it runs when the last copy goes. A
    // live hold therefore still tests false, so `if (presa)` cannot tell whether the lock is held.
    return std::shared_ptr<void>(nullptr, [guardia](void*) {
        if (guardia) guardia->rilascia();
    });
}

namespace {

struct Domanda : std::enable_shared_from_this<Domanda> {
    Pendenti* pendenti = nullptr;
    Incerto incerto;
    PresaBlocco presa;
    Promessa<bool> promessa = nuovaPromessa<bool>();
    QPointer<Navigatore> dove;

    void chiedi() {
        dove = incerto.dove ? incerto.dove() : nullptr;
        if (!dove) {
            registraErrore(QStringLiteral("esito incerto"),
                           std::make_exception_ptr(
                               std::runtime_error("esito incerto senza nessuno a cui chiederlo")));
            return fine();
        }
        TestiDomanda testi = incerto.testi;
        testi.chiudibile = false;
        auto self = shared_from_this();
        dopoSempre(
            pendenti, chiediDomanda(*dove, testi),
            [self](const std::optional<bool>& uscito) {
                // No value means the question was closed without an answer, which must not count
                // as a "no".
                if (!uscito) return self->chiedi();
                self->registra(*uscito);
            },
            [self](const Errore& e) {
                registraErrore(QStringLiteral("esito incerto"), e);
                self->chiedi();
            });
    }

    void registra(bool uscito) {
        const auto& scrivi = uscito ? incerto.uscito : incerto.nonUscito;
        if (!scrivi) {
            // Nothing to store: done at once.
            presa.reset();
            return rispondi(promessa, uscito);
        }
        QFuture<void> record;
        try {
            record = scrivi();
        } catch (...) {
            // A throw before any future exists becomes a failed future, so it takes the same
            // failure path below.
            record = QtFuture::makeExceptionalFuture<void>(std::current_exception());
        }
        auto self = shared_from_this();
        dopoSempre(
            pendenti, record,
            [self, uscito] {
                self->presa.reset();
                rispondi(self->promessa, uscito);
            },
            [self](const Errore& e) {
                // The answer was given but not stored: said, never silent.
                const QString testo = testoPerUtente(QStringLiteral("registrazione dell'esito"), e);
                if (self->dove) self->dove->avvisi()->errore(testo);
                self->presa.reset();
                fallisce(self->promessa)(e);
            });
    }

    void fine() {
        presa.reset();
        // Finished without a result: whoever waits must check that there is one before reading it.
        promessa->finish();
    }
};

}  // namespace

QFuture<bool> chiediEsito(Pendenti& pendenti, Incerto incerto, PresaBlocco presa) {
    auto domanda = std::make_shared<Domanda>();
    domanda->pendenti = &pendenti;
    domanda->incerto = std::move(incerto);
    domanda->presa = std::move(presa);
    QFuture<bool> futuro = domanda->promessa->future();
    domanda->chiedi();
    return futuro;
}

}  // namespace tavolex::esiti
