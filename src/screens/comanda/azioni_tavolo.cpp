/*
 * Moves an order to another table, or merges it into the order already there, then offers to warn
 * the kitchen. `sposta` opens the picker and branches on whether the chosen table holds an order;
 * a merge goes on in `_unisci`. Both collect the printers the order has used and pass them to
 * `_avvisoCucina`, which answers with the text to show, with or without a printed notice. After a
 * move the page shows that text itself; after a merge it goes to `_unite` with the id of the order
 * that remains.
 */
#include "screens/comanda/azioni_tavolo.h"

#include <utility>

#include "screens/comanda/scegli_tavolo.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

// A refusal is shown as the repository words it; any other failure leaves
// the order as it was and is logged, and the user reads `testo`: nothing
// fails silently.
SuErrore nonRiuscito(QPointer<QWidget> guardia, Navigatore& navigatore, const QString& testo) {
    // The navigator is held by a QPointer as well, because the failure can arrive after it is
    // gone. Logging comes before the checks, so an unexpected failure is recorded even when nobody
    // can read the message.
    return [guardia, n = QPointer<Navigatore>(&navigatore), testo](const Errore& e) {
        if (!e.perUtente()) registraErrore(testo, e);
        if (!mostrata(guardia) || !n) return;
        n->avvisi()->errore(e.perUtente() ? e.testo() : testo);
    };
}

const QString kNonSpostato = QStringLiteral("Il conto non è stato spostato.");
const QString kNonUniti = QStringLiteral("I conti non sono stati uniti.");

}  // namespace

// `tieni` tells the page to hold the order it shows (true) or to let it go (false). `unite`
// receives the id of the surviving order and the final message. Both are the page's own callbacks,
// so they are called only from steps tied to the page.
AzioniTavolo::AzioniTavolo(ZeltoRepo& repo, StampaCucina& stampaCucina, Pendenti& pendenti,
                           Navigatore& navigatore, std::function<void(bool)> tieni,
                           std::function<void(qint64, const QString&)> unite, QWidget* schermata)
    : QObject(schermata),
      _repo(repo),
      _stampaCucina(stampaCucina),
      _pendenti(pendenti),
      _navigatore(navigatore),
      _tieni(std::move(tieni)),
      _unite(std::move(unite)),
      _schermata(schermata) {}

void AzioniTavolo::_avviso(const QString& testo) {
    _navigatore.avvisi()->mostra(testo);
}

void AzioniTavolo::sposta(const ComandaVista& comanda) {
    // An order without a table has nowhere to move from.
    if (!comanda.tavolo) return;
    const qint64 id = comanda.comanda.id;
    QPointer<QWidget> guardia(_schermata);
    dopo(_schermata, scegliTavolo(_navigatore, _repo, *comanda.tavolo),
         [this, guardia, comanda, id](const std::optional<TavoloStato>& scelto) {
             // The picker was closed without a choice, so nothing has been written.
             if (!scelto) return;
             // Move or merge, on the table's state as the picker last saw it:
             // the repository refuses what changed since.
             if (scelto->comandaId) {
                 // The chosen table already has an order, so the two become one instead of one
                 // replacing the other.
                 _unisci(comanda, *scelto);
                 return;
             }
             dopo(
                 _schermata, _repo.spostaComanda(id, scelto->tavolo.id),
                 [this, guardia, id](const CambioTavolo& cambio) {
                     // The names come from the repository's answer, so the message tells the move
                     // that was really made.
                     const QString messaggio =
                         QStringLiteral("Conto spostato dal tavolo ") + cambio.da.descrizione +
                         QStringLiteral(" al tavolo ") + cambio.a.descrizione + QStringLiteral(".");
                     // The move is done: what follows can only add to the message.
                     dopo(
                         _schermata, _repo.stampantiUsate(id),
                         [this, id, cambio, messaggio](const QList<Stampante>& stampanti) {
                             // The printers can be read after the move because the order keeps its
                             // id and its rows; a merge has to read them earlier. The notice below
                             // captures this pointer instead of `this`.
                             StampaCucina* stampa = &_stampaCucina;
                             dopo(_schermata,
                                  _avvisoCucina(
                                      messaggio, stampanti, QStringLiteral("cambio tavolo"),
                                      [stampa, id, cambio, stampanti] {
                                          return stampa->avvisoCambioTavolo(id, cambio, stampanti);
                                      }),
                                  [this](const QString& testo) { _avviso(testo); });
                         },
                         [this, guardia, messaggio](const Errore& e) {
                             // Without the list of printers only the kitchen notice is lost: the
                             // error is logged and the user still reads that the order has moved.
                             registraErrore(QStringLiteral("stampanti del conto"), e);
                             if (mostrata(guardia)) _avviso(messaggio);
                         });
                 },
                 nonRiuscito(guardia, _navigatore, kNonSpostato));
         });
}

void AzioniTavolo::_unisci(const ComandaVista& comanda, const TavoloStato& scelto) {
    // Both values are dereferenced below, in callbacks that do not check them again.
    if (!comanda.tavolo || !scelto.comandaId) return;
    QPointer<QWidget> guardia(_schermata);
    // The target order is loaded first because the question shows its amount, its covers and its
    // cover price.
    dopo(
        _schermata, _repo.caricaComanda(*scelto.comandaId),
        [this, guardia, comanda, scelto](const ComandaVista& destinazione) {
            const QString da = comanda.tavolo->descrizione;
            const QString a = scelto.tavolo.descrizione;
            const qint64 daCoperto = comanda.comanda.costoCopertoCent;
            const qint64 aCoperto = destinazione.comanda.costoCopertoCent;
            QString notaCoperto;
            // Said only when it changes something: two covers at 200 cents joining a table at 250
            // add the line, while an order without covers or with the same price does not.
            if (comanda.comanda.coperti > 0 && daCoperto != aCoperto) {
                notaCoperto = QStringLiteral("\n\nIl coperto del tavolo ") + da +
                              QStringLiteral(" passa da ") + euro(daCoperto) +
                              QStringLiteral(" € a ") + euro(aCoperto) +
                              QStringLiteral(" €, come sul tavolo ") + a + QStringLiteral(".");
            }
            TestiConferma testi;
            testi.titolo = QStringLiteral("Unire i conti?");
            // The covers of the two orders are added up, so 2 joining 4 are announced as 6. The
            // amounts are those of the two copies held here, as they stood when the question
            // opened.
            testi.testo = QStringLiteral("Il conto del tavolo ") + da + QStringLiteral(" (") +
                          euro(comanda.daPagareCent()) +
                          QStringLiteral(" €) si aggiunge a quello del tavolo ") + a +
                          QStringLiteral(" (") + euro(destinazione.daPagareCent()) +
                          QStringLiteral(" €). Resta un solo conto sul tavolo ") + a +
                          QStringLiteral(", con ") +
                          testoCoperti(destinazione.comanda.coperti + comanda.comanda.coperti) +
                          QStringLiteral(", e il tavolo ") + da + QStringLiteral(" si libera.") +
                          notaCoperto;
            testi.conferma = QStringLiteral("Unisci");
            // From here on only ids and table names are carried, since the merge itself needs
            // nothing else from the two copies.
            const qint64 daId = comanda.comanda.id;
            const qint64 aId = destinazione.comanda.id;
            dopo(_schermata, chiediConferma(_navigatore, testi),
                 [this, guardia, daId, aId, da, a](bool si) {
                     // A refusal comes before `_tieni(true)`, so the page is not left holding an
                     // old order.
                     if (!si) return;
                     // Read before the merge: afterwards the source has no rows.
                     dopo(
                         _schermata, _repo.stampantiUsate(daId),
                         [this, guardia, daId, aId, da, a](const QList<Stampante>& stampanti) {
                             // Until the target's page takes over, this one
                             // shows the order as it was, not the emptied one.
                             _tieni(true);
                             // After the hold there are two ways on: a merge that succeeds ends in
                             // `_unite`, which takes the user to the other order, and one that
                             // fails lets the page go again.
                             dopo(
                                 _schermata, _repo.unisciComande(daId, aId),
                                 [this, aId, da, a, stampanti](const CambioTavolo& cambio) {
                                     // Built from the names kept since the question, so it matches
                                     // what the user confirmed.
                                     const QString messaggio =
                                         QStringLiteral("Conti uniti: il tavolo ") + da +
                                         QStringLiteral(" è passato sul tavolo ") + a +
                                         QStringLiteral(".");
                                     StampaCucina* stampa = &_stampaCucina;
                                     // The notice is printed for `aId`, because the rows now
                                     // belong to the target order, and the last argument, true,
                                     // sets a merge apart from a move. `_unite` waits for the
                                     // answer about the notice, so the page stays on hold until
                                     // then.
                                     dopo(
                                         _schermata,
                                         _avvisoCucina(messaggio, stampanti,
                                                       QStringLiteral("unione tavoli"),
                                                       [stampa, aId, cambio, stampanti] {
                                                           return stampa->avvisoCambioTavolo(
                                                               aId, cambio, stampanti, true);
                                                       }),
                                         [this, aId](const QString& testo) { _unite(aId, testo); });
                                 },
                                 [this, guardia](const Errore& e) {
                                     // The page is released before the error is shown, so it
                                     // returns to the live order. `nonRiuscito` only builds a
                                     // handler, which is why it is called with `e` straight away.
                                     if (mostrata(guardia)) _tieni(false);
                                     nonRiuscito(guardia, _navigatore, kNonUniti)(e);
                                 });
                         },
                         nonRiuscito(guardia, _navigatore, kNonUniti));
                 });
        },
        nonRiuscito(guardia, _navigatore, kNonUniti));
}

// Resolves to the message to show, extended with the outcome of the notice if one was tried.
// `stampa` is called only after a yes, so preparing it prints nothing.
QFuture<QString> AzioniTavolo::_avvisoCucina(const QString& messaggio,
                                             const QList<Stampante>& stampanti, const QString& tipo,
                                             std::function<QFuture<QStringList>()> stampa) {
    // No printers means no kitchen to warn, and without the page there is nobody to ask. A future
    // that is already complete lets the callers chain in the same way in both cases.
    if (stampanti.isEmpty() || !ancoraMostrata(_schermata)) {
        return QtFuture::makeReadyFuture(messaggio);
    }
    QStringList nomi;
    // Names are joined for reading: two printers called Cucina and Bar become "Cucina e Bar".
    for (const Stampante& s : stampanti) nomi << s.descrizione;
    TestiConferma testi;
    testi.titolo = QStringLiteral("Avvisare la cucina?");
    testi.testo = messaggio +
                  QStringLiteral("\n\nAlcuni piatti sono già stati inviati: stampo l'avviso di ") +
                  tipo + QStringLiteral(" su ") + nomi.join(QStringLiteral(" e ")) +
                  QStringLiteral("?");
    testi.conferma = QStringLiteral("Stampa avviso");
    testi.annulla = QStringLiteral("No");
    // The promise is shared by the callbacks below, and each path through them answers it once: a
    // refusal, a finished print, an error while printing or an error of the question.
    auto p = nuovaPromessa<QString>();
    dopo(
        _schermata, chiediConferma(_navigatore, testi),
        [this, p, messaggio, stampa = std::move(stampa)](bool si) {
            if (!si) return rispondi(p, messaggio);
            // The change is done: its message is answered whatever the notice does.
            dopoSempre(
                &_pendenti, stampa(),
                [p, messaggio](const QStringList& falliti) {
                    // An empty list means every printer answered. With Bar in it, the message ends
                    // in "Avviso non stampato: non risponde Bar."
                    rispondi(p, falliti.isEmpty()
                                    ? messaggio + QStringLiteral(" Avviso stampato.")
                                    : messaggio +
                                          QStringLiteral(" Avviso non stampato: non "
                                                         "risponde ") +
                                          falliti.join(QStringLiteral(", ")) + QStringLiteral("."));
                },
                [p, messaggio](const Errore& e) {
                    // The error goes to the log and the plain message is answered, since the table
                    // change itself has succeeded.
                    registraErrore(QStringLiteral("avviso di cambio tavolo"), e);
                    rispondi(p, messaggio);
                });
        },
        [p, messaggio](const Errore& e) {
            // If the question cannot be asked, it counts as a no: nothing is printed and the
            // callers still get their message.
            registraErrore(QStringLiteral("avviso di cambio tavolo"), e);
            rispondi(p, messaggio);
        });
    // Returned while the question is still open; the callers go on when one of the paths above
    // answers.
    return p->future();
}

}  // namespace tavolex::ui
