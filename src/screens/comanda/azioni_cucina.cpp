/*
 * Turns taps on the order page into print jobs: kitchen tickets, reprints, course calls and the
 * pre-bill. A ticket job takes the hold of `_occupato` first and chains its steps with `dopo` on
 * the page; whichever way it ends has to drop the hold, or the next job finds the flag still
 * raised. Where a result must be recorded even without the page, the chain moves to `dopoSempre`
 * on `_pendenti` and works on captured pointers instead of `this`, because this object is deleted
 * with the page. The pre-bill takes no hold.
 */
#include "screens/comanda/azioni_cucina.h"

#include <QStringList>
#include <algorithm>
#include <memory>
#include <utility>

#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"

namespace tavolex::ui {

namespace {

// The busy hold of one ticket job, shared by its steps: `reset` on any copy
// lowers the flag at once, so it clears before an error is shown and never
// waits for the last continuation to be destroyed.
using Presa = std::shared_ptr<std::shared_ptr<void>>;

QString elenco(const QStringList& stampanti) {
    return stampanti.join(QStringLiteral(", "));
}

// An error of a ticket job: the flag first, then the error, shown while the
// page is, else only logged.
SuErrore finisceCon(QPointer<QWidget> guardia, Presa presa) {
    // Both captures are copies, so the handler can run after the page is gone: the QPointer is
    // null by then and the hold can still be dropped.
    return [guardia, presa](const Errore& e) {
        presa->reset();
        if (mostrata(guardia)) {
            mostraErrore(guardia, e);
        } else {
            registraErrore(QStringLiteral("stampa in cucina"), e);
        }
    };
}

// Shown while the page is, else logged: for steps that go on after it closed.
SuErrore seMostrata(QPointer<QWidget> guardia, const QString& cosa) {
    return [guardia, cosa](const Errore& e) {
        if (mostrata(guardia)) {
            mostraErrore(guardia, e);
        } else {
            registraErrore(cosa, e);
        }
    };
}

}  // namespace

// A child of the page, and `_occupato` a child of this object, so Qt deletes the three together.
// The references are not owned and have to outlive the page.
AzioniCucina::AzioniCucina(ZeltoRepo& repo, ContoRepo& conto, StampaCucina& stampaCucina,
                           Sessione& sessione, Pendenti& pendenti, Navigatore& navigatore,
                           QWidget* schermata)
    : QObject(schermata),
      _repo(repo),
      _conto(conto),
      _stampaCucina(stampaCucina),
      _sessione(sessione),
      _pendenti(pendenti),
      _navigatore(navigatore),
      _schermata(schermata),
      _occupato(new Occupato(this)) {}

void AzioniCucina::_avviso(const QString& testo) {
    _navigatore.avvisi()->mostra(testo);
}

// The session is read at the moment of printing, so after a change of operator the ticket carries
// the new name even on an order opened by someone else.
std::optional<QString> AzioniCucina::_operatoreTicket(const ComandaVista& comanda) const {
    if (const std::optional<Operatore>& o = _sessione.operatore()) return o->nome;
    return comanda.comanda.operatore;
}

// With nothing left to send, control passes to `_ristampa` before a hold is taken: that path asks
// a question first and takes its own hold after the answer.
void AzioniCucina::invia(const ComandaVista& comanda) {
    if (_occupato->attivo()) return;
    if (comanda.daInviare() == 0) {
        _ristampa(comanda);
        return;
    }
    Presa presa = std::make_shared<std::shared_ptr<void>>(_occupato->prendi());
    // The wrapper is never null here, so the test looks at the hold inside it, which is empty when
    // the flag could not be taken.
    if (!*presa) return;
    QPointer<QWidget> guardia(_schermata);
    // The later steps need only the id, since they read the tickets again instead of relying on
    // the rows of this copy.
    const qint64 id = comanda.comanda.id;
    dopo(
        _schermata, _stampaCucina.invia(comanda, _operatoreTicket(comanda)),
        [this, guardia, presa, id](const QStringList& falliti) {
            if (falliti.isEmpty()) {
                presa->reset();
                _avviso(QStringLiteral("Comanda inviata."));
                return;
            }
            // The flag stays up while the question is open.
            TestiConferma testi;
            testi.titolo = QStringLiteral("Stampante non raggiungibile");
            testi.testo = QStringLiteral("Non risponde: ") + elenco(falliti) +
                          QStringLiteral(
                              ".\nControlla che sia accesa e in rete. Vuoi segnare "
                              "comunque le righe come inviate?");
            testi.conferma = QStringLiteral("Segna inviate");
            testi.annulla = QStringLiteral("Riprova dopo");
            dopo(
                _schermata, chiediConferma(_navigatore, testi),
                [this, guardia, presa, id](bool segna) {
                    // A refusal marks nothing and frees the flag, so the user can try again once
                    // the printer is back.
                    if (!segna) {
                        presa->reset();
                        return;
                    }
                    // Answered: the marking goes on even if the page closes.
                    // Every row still unsent now is marked, rows added
                    // meanwhile included.
                    ZeltoRepo* repo = &_repo;
                    // Taken out of the members while `this` is still there: the callbacks below
                    // may run after the page has closed and deleted this object.
                    Pendenti* pendenti = &_pendenti;
                    dopoSempre(
                        pendenti, repo->ticketDaInviare(id),
                        [repo, pendenti, guardia, presa](const QList<TicketCucina>& ticket) {
                            QList<RigaVista> righe;
                            // The tickets are flattened into one list, so a single write marks
                            // them all: two tickets of 3 and 2 rows give 5 rows.
                            for (const TicketCucina& t : ticket) righe << t.righe;
                            // The hold drops after the write, not before it, so a second send from
                            // this page cannot start while these rows still count as unsent.
                            dopoSempre(
                                pendenti, repo->segnaInviate(righe), [presa] { presa->reset(); },
                                finisceCon(guardia, presa));
                        },
                        finisceCon(guardia, presa));
                },
                finisceCon(guardia, presa));
        },
        finisceCon(guardia, presa));
}

// An order without rows ends here silently. No hold is taken while the question is open, so other
// ticket jobs stay possible until the user answers.
void AzioniCucina::_ristampa(const ComandaVista& comanda) {
    if (comanda.righe.isEmpty()) return;
    TestiConferma testi;
    testi.titolo = QStringLiteral("Reinviare la comanda in cucina?");
    testi.testo = QStringLiteral("Esce di nuovo tutta la comanda (") + comanda.titolo() +
                  QStringLiteral(
                      ") con la scritta RISTAMPA, così in cucina sanno che non sono "
                      "piatti nuovi.");
    testi.conferma = QStringLiteral("Reinvia");
    // The order is copied into the callback, so the reprint is of the order as it was at the tap.
    dopo(_schermata, chiediConferma(_navigatore, testi), [this, comanda](bool reinvia) {
        if (!reinvia) return;
        Presa presa = std::make_shared<std::shared_ptr<void>>(_occupato->prendi());
        // Another ticket job started while the question was open.
        if (!*presa) return;
        QPointer<QWidget> guardia(_schermata);
        dopo(
            _schermata, _stampaCucina.ristampa(comanda, _operatoreTicket(comanda)),
            [this, presa](const EsitoStampa& esito) {
                // Failures are tested first: if two tickets were printed and one printer did not
                // answer, the user reads about the printer, not about a success.
                if (!esito.falliti.isEmpty()) {
                    _avviso(QStringLiteral("Non risponde: ") + elenco(esito.falliti) +
                            QStringLiteral(". Controlla che sia accesa e in rete."));
                } else if (esito.stampati > 0) {
                    _avviso(QStringLiteral("Comanda reinviata in cucina."));
                } else {
                    _avviso(QStringLiteral("Nessuna voce di questa comanda va a una stampante."));
                }
                presa->reset();
            },
            finisceCon(guardia, presa));
    });
}

void AzioniCucina::marcia(const ComandaVista& comanda, qint64 giro) {
    if (_occupato->attivo()) return;
    // A course that has no rows gives an empty list, and the call ends without a message.
    const QList<RigaVista> righe = comanda.perUscita().value(giro);
    if (righe.isEmpty()) return;
    const QString uscita = QString::number(giro) + QStringLiteral("ª uscita");
    // Shared by the two ways to call a course, at once or after the question. It captures copies
    // because the second way runs it when `marcia` has already returned. The hold is taken inside,
    // so a job started while the question was open makes this one stop.
    const auto avvia = [this, comanda, giro, uscita] {
        Presa presa = std::make_shared<std::shared_ptr<void>>(_occupato->prendi());
        if (!*presa) return;
        QPointer<QWidget> guardia(_schermata);
        dopo(
            _schermata, _stampaCucina.marcia(comanda, giro, _operatoreTicket(comanda)),
            [this, presa, uscita](const EsitoStampa& esito) {
                if (!esito.falliti.isEmpty()) {
                    _avviso(QStringLiteral("Marcia non partita: non risponde ") +
                            elenco(esito.falliti) + QStringLiteral("."));
                } else if (esito.stampati > 0) {
                    _avviso(QStringLiteral("Marcia della ") + uscita +
                            QStringLiteral(" inviata in cucina."));
                } else {
                    _avviso(QStringLiteral("Nessuna voce della ") + uscita +
                            QStringLiteral(" va a una stampante."));
                }
                presa->reset();
            },
            finisceCon(guardia, presa));
    };
    // One row already called is enough to ask: in a course of three rows with `marciaIl` set on
    // one, the question opens.
    const bool giaInMarcia = std::any_of(
        righe.begin(), righe.end(), [](const RigaVista& r) { return r.riga.marciaIl.has_value(); });
    if (!giaInMarcia) {
        avvia();
        return;
    }
    TestiConferma testi;
    testi.titolo = QStringLiteral("La ") + uscita + QStringLiteral(" è già in marcia");
    testi.testo = QStringLiteral("Rimandare in cucina il foglio MARCIA?");
    testi.conferma = QStringLiteral("Rimanda");
    dopo(_schermata, chiediConferma(_navigatore, testi), [avvia](bool rimanda) {
        if (rimanda) avvia();
    });
}

// The printer is read at each tap, so a change in the settings counts from the next pre-bill. The
// busy flag is neither checked nor raised, so a pre-bill can be asked for while a ticket job runs.
void AzioniCucina::preconto(const ComandaVista& comanda) {
    QPointer<QWidget> guardia(_schermata);
    dopo(_schermata, _conto.stampantePreconto(),
         [this, guardia, comanda](const std::optional<Stampante>& stampante) {
             if (!stampante) {
                 _avviso(QStringLiteral("Scegli nelle Impostazioni la stampante del preconto."));
                 return;
             }
             // Once sent, a printed pre-bill is recorded even if the page closes.
             ZeltoRepo* repo = &_repo;
             Pendenti* pendenti = &_pendenti;
             const qint64 id = comanda.comanda.id;
             // Copied because `stampante` is only a reference to the reply, while the name is
             // needed later, when the printer has answered.
             const QString descrizione = stampante->descrizione;
             dopoSempre(
                 pendenti, _stampaCucina.preconto(comanda, *stampante),
                 [this, repo, pendenti, guardia, id, descrizione](bool stampato) {
                     if (stampato) {
                         // The order is marked only after a successful print; a printer that does
                         // not answer leaves it unmarked and leads to the notice below.
                         dopoSempre(
                             pendenti, repo->segnaPreconto(id), [] {},
                             seMostrata(guardia, QStringLiteral("preconto")));
                         return;
                     }
                     // `this` only while the page is there.
                     if (!mostrata(guardia)) return;
                     _avviso(QStringLiteral("Preconto non stampato: ") + descrizione +
                             QStringLiteral(" non risponde."));
                 },
                 seMostrata(guardia, QStringLiteral("preconto")));
         });
}

}  // namespace tavolex::ui
