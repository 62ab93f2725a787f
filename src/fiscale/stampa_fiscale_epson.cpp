#include "data/codici.h"
#include "fiscale/annullo_rt.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/fattura_epson.h"
#include "fiscale/giornale_in_corso.h"
#include "fiscale/registro_epson.h"
#include "fiscale/stampa_fiscale.h"
#include "fiscale/stampa_fiscale_testi.h"
#include "util/numero_cifre.h"

namespace tavolex {

using namespace testi_rt;
namespace ep = registro::epson;

namespace {

const QString kSet24 = QStringLiteral(
    "Sulla RT devono essere abilitati i documenti: SET 24 \"Abilita documenti = SI\" (da "
    "tastiera, dopo una chiusura fiscale). L'ultimo documento non deve essere un reso o un "
    "annullo.");

// The counter of a closure check's reply (the number the next document
// takes, or the open one's); none when the reply is no readable check.
std::optional<qint64> contatore1070(const QString& risposta) {
    const std::optional<qint64> ultimo = registro::epson::contatore(false, risposta);
    return ultimo ? std::optional<qint64>(*ultimo + 1) : std::nullopt;
}

// What the printer's own readings prove of a document after its run.
struct Prova {
    enum class Stato { chiuso, nonChiuso, ignoto };
    Stato stato = Stato::ignoto;
    std::optional<qint64> numeroDoc;  // when closed: the document's own number
    QString archiviato;               // when not proven closed: the text stored
    QString messaggio;                // when not closed: the answer
};

// A receipt, from the closure check read before its opening and the one read
// after its end (none when that never came). "No document open" proves the
// closure only when the counter moved past the one read before: the same
// counter means the receipt was never opened.
Prova provaScontrino(const QString& prima, const std::optional<QString>& dopo) {
    Prova p;
    const QString a = prima.trimmed();
    const QString b = dopo.value_or(QString()).trimmed();
    if (!dopo || !b.startsWith(QStringLiteral("1070")) || b.size() < 11) {
        p.archiviato = QStringLiteral("Documento non chiuso (1070 ") + b + QChar(')');
        return p;
    }
    if (b.at(10) != QChar('1')) {
        p.stato = Prova::Stato::nonChiuso;
        p.archiviato = QStringLiteral("Documento non chiuso (1070 ") + b + QChar(')');
        p.messaggio = QStringLiteral(
            "La RT non ha chiuso lo scontrino: il documento non è stato emesso e verrà annullato "
            "al prossimo tentativo.");
        return p;
    }
    // -1 when unreadable; a counter that went back proves nothing either.
    const qint64 nPrima = contatore1070(a).value_or(-1);
    const qint64 nDopo = contatore1070(b).value_or(-1);
    if (nPrima < 0 || nDopo < nPrima) {
        p.archiviato = QStringLiteral("Numero scontrino non verificabile (") + a +
                       QStringLiteral(" → ") + b + QChar(')');
        return p;
    }
    if (nDopo == nPrima) {
        p.stato = Prova::Stato::nonChiuso;
        p.archiviato = QStringLiteral("Numero scontrino non avanzato (") + a +
                       QStringLiteral(" → ") + b + QChar(')');
        p.messaggio = QStringLiteral(
                          "La RT non ha aperto lo scontrino (numero fermo a %1): il documento "
                          "non è stato emesso, riprova.")
                          .arg(qMax<qint64>(nDopo - 1, 0));
        return p;
    }
    // The last document closed, as parseDocNumber reads it: this receipt.
    p.stato = Prova::Stato::chiuso;
    p.numeroDoc = nDopo - 1;
    return p;
}

// An invoice, from the invoice counter read before it and after it: it closed
// only when the counter moved on by one.
Prova provaFattura(const QString& prima, const std::optional<QString>& dopo) {
    Prova p;
    const qint64 nPrima = FatturaEpson::numeroDaParametri(prima).value_or(-1);
    const qint64 nDopo = dopo ? FatturaEpson::numeroDaParametri(*dopo).value_or(-1) : qint64(-1);
    if (nPrima < 0 || nDopo < 0) {
        p.archiviato = QStringLiteral("Numero fattura non verificabile (") + prima.trimmed() +
                       QStringLiteral(" → ") + dopo.value_or(QString()).trimmed() + QChar(')');
        return p;
    }
    if (nDopo != nPrima + 1) {
        p.stato = Prova::Stato::nonChiuso;
        p.archiviato =
            QStringLiteral("Numero fattura non avanzato (%1 → %2)").arg(nPrima).arg(nDopo);
        p.messaggio = QStringLiteral(
                          "La RT non ha chiuso la fattura (numero fermo a %1): il documento non "
                          "è stato emesso, riprova.")
                          .arg(nPrima);
        return p;
    }
    p.stato = Prova::Stato::chiuso;
    p.numeroDoc = nPrima;
    return p;
}

}  // namespace

RisultatoRt StampaFiscale::_emettiEpson(const IndirizzoRt& ind, const DocumentoVista& vista,
                                        const PrimaDelPrimoByte& primaDelPrimoByte) {
    const Documento& d = vista.documento;
    const qint64 id = d.id;
    const bool fattura = d.tipo == kFattura;

    QStringList scontrino;
    if (auto rifiuto = _scontrino(vista, &EpsonReceiptBuilder::buildScontrino, scontrino))
        return *rifiuto;

    // The reading that the printer's state after the run is compared with:
    // the invoice counter, or for a receipt the closure check read right after
    // the receipt's first command.
    QStringList lista{ep::kZ};
    qsizetype lettura = 0;
    if (fattura) {
        lettura = lista.size();
        lista << ep::kFatture << ep::kAbbandona
              << FatturaEpson::righeCliente(_cliente(d.clienteJson))
              << QStringLiteral("10890100000") << scontrino.mid(2) << ep::kFatture;
    } else {
        lista << scontrino.value(0);
        lettura = lista.size();
        lista << ep::kVerifica << scontrino.mid(1) << ep::kVerifica;
    }

    // What earlier attempts, of this document or any other, left unproven:
    // settled first; this document's own closing proven is its print.
    if (auto saldato = _saldaRegistroEpson(ind, id, fattura, lista, primaDelPrimoByte))
        return *saldato;
    if (auto esito = _nonDovuto(id)) return *esito;

    qsizetype ultimoPagamento = -1;
    for (qsizetype i = 0; i < lista.size(); ++i)
        if (lista.at(i).startsWith(QStringLiteral("1084"))) ultimoPagamento = i;
    const qsizetype fine = lista.indexOf(ep::kFine);
    // An empty reply to a command of the body, payments included, or to the
    // abort of what an earlier attempt left open, may mean it was not carried
    // out: the document would close without it (or with the earlier lines),
    // so its closing is never sent; the next attempt aborts the open
    // document. The readings decide by themselves.
    const auto vuotaFerma = [&](qsizetype i) { return i > 0 && i != lettura && i < fine; };
    // The counter the closing moves, read before the body: unread, with no
    // earlier reading standing in, that closing could never be proven, and a
    // lost reply would leave only a guess: nothing of the document goes out.
    // An earlier reading stands in only where the closure this list read
    // proves no close came since it.
    bool nonLetto = false;
    std::optional<qint64> zLetta;
    const auto ferma = [&](qsizetype i, const QString& risposta) {
        if (i == 0) zLetta = ep::z(risposta);
        if (i == lettura && !ep::contatore(fattura, risposta)) {
            nonLetto = !EpsonReceiptBuilder::isError(risposta) &&
                       !ep::contatoreNoto(_conto.giornaleRecente(registro::kRigheLette).result(),
                                          fattura, zLetta);
            return nonLetto;
        }
        return risposta.isEmpty() && vuotaFerma(i);
    };

    // The list is in the journal before its first byte goes out (see the Custom's).
    std::optional<GiornaleInCorso> inCorso;
    const PrimaDelPrimoByte giornalata = [&] {
        if (primaDelPrimoByte) primaDelPrimoByte();
        inCorso.emplace(_conto, lista, id);
    };
    EpsonRtClient::Esito esito;
    try {
        // The replies so far are in the journal before the closing goes out:
        // a program stopped after it leaves the counter read before it.
        esito = _epson.run(ind.ip, ind.porta, lista, std::nullopt, giornalata, ferma,
                           [&](qsizetype i, const QStringList& finora) {
                               if (i == fine && inCorso) inCorso->rispondi(0, finora);
                           });
    } catch (const ErroreRt& e) {
        if (inCorso) inCorso->concludi({});
        _segnaErrore(id, QStringLiteral("RT non raggiungibile: ") + e.testo());
        return {EsitoRt::nonRaggiungibile,
                QStringLiteral("La stampante fiscale (") + ind.ip +
                    QStringLiteral(") non risponde. Riprova tra poco."),
                {},
                {}};
    }
    const QStringList& risposte = esito.risposte;
    const qsizetype k = risposte.size();
    // The command the link failed on may have reached the printer: its row
    // stays, unanswered, so the ledger counts what it may have numbered.
    if (inCorso)
        inCorso->concludi(esito.errore && k < lista.size() ? risposte + QStringList{QString()}
                                                           : risposte);

    if (nonLetto) {
        const QString testo = contatoreNonDato(lista.at(lettura), risposte.last());
        _segnaErrore(id, testo);
        return {EsitoRt::errore, testo, {}, {}};
    }
    if (k > 0 && k < lista.size() && risposte.last().isEmpty() && vuotaFerma(k - 1)) {
        const QString archiviato = lista.at(k - 1) + QStringLiteral(" → ");
        _segnaErrore(id, archiviato);
        const QString& comando = lista.at(k - 1);
        const bool set24 = comando.startsWith(QStringLiteral("1089")) ||
                           (fattura && comando.startsWith(QStringLiteral("1078")));
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale non ha risposto al comando ") +
                    comando.left(4) +
                    (comando.startsWith(QStringLiteral("1084"))
                         ? QStringLiteral(" prima della chiusura")
                         : QStringLiteral(" prima del pagamento")) +
                    QStringLiteral(": il documento non è stato emesso. ") +
                    (set24 ? kSet24 : QStringLiteral("Riprova.")),
                {},
                {}};
    }
    if (esito.errore) {
        _segnaErrore(id, QStringLiteral("Comunicazione interrotta: ") + esito.errore->testo());
        // Its closing never went out: nothing closed.
        if (fine >= 0 && k < fine)
            return {EsitoRt::errore,
                    QStringLiteral("La comunicazione con la stampante fiscale si è interrotta "
                                   "prima ") +
                        (k < ultimoPagamento ? QStringLiteral("del pagamento")
                                             : QStringLiteral("della chiusura")) +
                        QStringLiteral(": il documento non è stato emesso. Riprova."),
                    {},
                    {}};
        return {EsitoRt::incerto, interrottaStampa(fattura), {}, {}};
    }

    // Everything after the end of the body only reads the printer's counters:
    // a failure there leaves the document's fate to the paper.
    const std::optional<QString> dopo =
        k == lista.size() ? std::optional<QString>(risposte.last()) : std::nullopt;
    const Prova prova = fattura ? provaFattura(risposte.value(lettura), dopo)
                                : provaScontrino(risposte.value(lettura), dopo);

    for (qsizetype i = 0; i < k; ++i) {
        const QString& r = risposte.at(i);
        const bool vuota = r.isEmpty();
        if (!vuota &&
            !(EpsonReceiptBuilder::isError(r) && !lista.at(i).startsWith(QStringLiteral("1087"))))
            continue;
        // A lost reading before the run leaves the proof to the readings.
        if (vuota && i == lettura) continue;
        const QString& comando = lista.at(i);
        const QString archiviato = comando + QStringLiteral(" → ") + r;
        if (i > fine || (vuota && prova.stato == Prova::Stato::ignoto)) {
            // The check itself failed, or a command went unanswered and the
            // check cannot tell: the document may be on paper.
            _segnaErrore(id, archiviato);
            return {EsitoRt::incerto, interrottaStampa(fattura), {}, {}};
        }
        if (vuota && prova.stato == Prova::Stato::chiuso) break;  // unanswered, but it closed
        _segnaErrore(id, archiviato);
        const bool set24 = comando.startsWith(QStringLiteral("1089")) ||
                           (fattura && comando.startsWith(QStringLiteral("1078")));
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale ha rifiutato il comando ") + comando.left(4) +
                    QStringLiteral(" (") + (vuota ? QStringLiteral("nessuna risposta") : r) +
                    QStringLiteral("): il documento non è stato emesso. ") +
                    (set24 ? kSet24 : kCartaCoperchio),
                {},
                {}};
    }

    switch (prova.stato) {
        case Prova::Stato::ignoto:
            // No reading proves either way: the document may be on paper. No
            // link broke: the count was not given.
            _segnaErrore(id, prova.archiviato);
            return {EsitoRt::incerto, conteggioIlleggibile(fattura), {}, {}};
        case Prova::Stato::nonChiuso:
            _segnaErrore(id, prova.archiviato);
            return {EsitoRt::errore, prova.messaggio, {}, {}};
        case Prova::Stato::chiuso:
            break;
    }
    // Its closure went unread before it: read again at once, no closure
    // made since.
    std::optional<qint64> subito;
    if (!ep::z(risposte.value(0))) {
        try {
            const EpsonRtClient::Esito z = _epson.run(ind.ip, ind.porta, {ep::kZ});
            _logTutti(QStringList{ep::kZ}.mid(0, z.risposte.size()), z.risposte, id);
            subito = ep::z(z.risposte.value(0));
        } catch (const ErroreRt&) {
        }
    }
    return _emesso(id, fattura, prova.numeroDoc, subito);
}

// ---- chiusuraZ ----

RisultatoRt StampaFiscale::_chiusuraEpson(const IndirizzoRt& ind,
                                          const PrimaDelPrimoByte& primaDelPrimoByte) {
    // The last moment a counter proves the day's receipts: what the printer
    // owes is settled before the close.
    if (auto esito = _saldaRegistroEpson(ind, std::nullopt, false, {}, primaDelPrimoByte))
        return *esito;
    const QStringList lista = EpsonReceiptBuilder::buildChiusura();
    // In the journal before its first byte, the reading's reply before the
    // Z goes out (as every list): a program stopped during the Z leaves the
    // closure it was made after and the Z itself.
    std::optional<GiornaleInCorso> inCorso;
    const PrimaDelPrimoByte giornalata = [&] {
        if (primaDelPrimoByte) primaDelPrimoByte();
        inCorso.emplace(_conto, lista, std::nullopt);
    };
    EpsonRtClient::Esito esito;
    try {
        // An unreadable closure count stops the list before the Z.
        const auto senzaConteggio = [](qsizetype i, const QString& r) {
            return i == 0 && !EpsonReceiptBuilder::parseZCount(r);
        };
        esito = _epson.run(ind.ip, ind.porta, lista, std::nullopt, giornalata, senzaConteggio,
                           [&](qsizetype i, const QStringList& finora) {
                               if (i > 0 && inCorso) inCorso->rispondi(0, finora);
                           });
    } catch (const ErroreRt&) {
        if (inCorso) inCorso->concludi({});
        return {EsitoRt::nonRaggiungibile, chiusuraSenzaRisposta(ind.ip), {}, {}};
    }
    const QStringList& risposte = esito.risposte;
    // The command the link failed on may have reached the printer: its row
    // stays, unanswered.
    if (inCorso)
        inCorso->concludi(esito.errore && risposte.size() < lista.size()
                              ? risposte + QStringList{QString()}
                              : risposte);
    if (esito.errore && risposte.isEmpty())
        return {EsitoRt::nonRaggiungibile, kNessunaChiusura, {}, {}};
    if (!esito.errore && risposte.size() == 1 && !EpsonReceiptBuilder::parseZCount(risposte[0]))
        return {EsitoRt::errore, chiusureNonDate(lista.first(), risposte[0]), {}, {}};
    // A refusal is the printer's word: nothing closed.
    for (const QString& r : risposte)
        if (EpsonReceiptBuilder::isError(r))
            return {EsitoRt::errore,
                    QStringLiteral("La stampante fiscale ha rifiutato la chiusura (") + r +
                        QStringLiteral(")."),
                    {},
                    {}};
    const std::optional<qint64> prima = EpsonReceiptBuilder::parseZCount(risposte.value(0));
    const QString chiusura = risposte.value(1);
    const bool eseguita = !esito.errore && risposte.size() == lista.size() && !chiusura.isEmpty();
    if (eseguita && prima)
        return {EsitoRt::ok, QStringLiteral("Chiusura eseguita."), {}, *prima + 1};

    // Carried out with no readable number, or its reply empty or lost: the
    // closure counter, read again, tells.
    EpsonRtClient::Esito lettura;
    {
        GiornaleInCorso riga(_conto, {lista.first()}, std::nullopt);
        try {
            lettura = _epson.run(ind.ip, ind.porta, {lista.first()});
        } catch (const ErroreRt&) {
        }
        riga.concludi(lettura.risposte);
    }
    const std::optional<qint64> dopo = EpsonReceiptBuilder::parseZCount(lettura.risposte.value(0));
    if (dopo && (eseguita || (prima && *dopo == *prima + 1)))
        return {EsitoRt::ok, QStringLiteral("Chiusura eseguita."), {}, *dopo};
    if (eseguita) return {EsitoRt::ok, QStringLiteral("Chiusura eseguita."), {}, {}};
    if (prima && dopo && *dopo == *prima)
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale non ha eseguito la chiusura (") +
                    (esito.errore ? QStringLiteral("comunicazione interrotta")
                                  : QStringLiteral("nessuna risposta")) +
                    QStringLiteral("): nessuna chiusura registrata. Riprova."),
                {},
                {}};
    const bool linkCaduto = esito.errore || lettura.errore;
    // The count read just before it in the same list gives its closure,
    // should it have come out: the cashier's "Sì" records it under that.
    return {EsitoRt::incerto, linkCaduto ? kChiusuraInterrotta : kChiusuraNonLetta, {},
            prima ? std::optional<qint64>(*prima + 1) : std::nullopt};
}

// ---- annulla ----

RisultatoRt StampaFiscale::_annullaEpson(std::optional<qint64> documentoId, const IndirizzoRt& ind,
                                         int z, int doc, const QDateTime& data,
                                         const PrimaDelPrimoByte& primaDelPrimoByte) {
    bool aperta = false;
    bool rigaInviata = false;
    RisultatoRt esito;
    try {
        const auto corpo = [&](const EpsonRtClient::Invia& invia) {
            aperta = true;
            // Journalled as it goes out: a void whose reply is lost, or a
            // program stopped waiting for it, leaves a row the ledger counts.
            const auto uno = [&](const QString& comando) {
                GiornaleInCorso riga(_conto, {comando}, documentoId);
                QString r;
                try {
                    r = invia(comando);
                } catch (const ErroreRt&) {
                    riga.concludi({QString()});
                    throw;
                }
                riga.concludi({r});
                return r;
            };
            uno(QStringLiteral("108801"));
            const QString sonda = uno(QStringLiteral("4014680"));
            const bool sondaValida =
                !EpsonReceiptBuilder::isError(sonda) && sonda.startsWith(QStringLiteral("4014"));
            const QString a = uno(QStringLiteral("113801"));
            const QString b = uno(QStringLiteral("321701"));
            const std::optional<QString> seriale = AnnulloRt::serialeEpson(a, b);
            if (!seriale) {
                esito = {EsitoRt::errore,
                         QStringLiteral("Non riesco a leggere la matricola della stampante "
                                        "fiscale: nessun annullo fatto."),
                         {},
                         {}};
                return;
            }
            const std::optional<QString> motivo =
                AnnulloRt::motivoEpson(uno(AnnulloRt::verificaEpson(z, data, doc, *seriale)));
            if (motivo) {
                esito = {EsitoRt::errore,
                         motivo->startsWith(QStringLiteral("la stampante fiscale non trova"))
                             ? kNonTrova
                             : QStringLiteral("Non si può annullare: ") + *motivo + QChar('.'),
                         {},
                         {}};
                return;
            }
            rigaInviata = true;
            const QString annullo =
                uno(EpsonReceiptBuilder::cmdApriAnnullo(z, data, doc, *seriale));
            if (annullo.isEmpty()) {
                // No word from the printer on the void line: it may have been done.
                esito = {EsitoRt::incerto,
                         QStringLiteral("La stampante fiscale non ha risposto all'annullo. Guarda "
                                        "se è uscito il documento di annullo."),
                         {},
                         {}};
                return;
            }
            if (AnnulloRt::eseguitoEpson(annullo)) {
                std::optional<qint64> nuovoZ;
                if (const auto letto =
                        EpsonReceiptBuilder::parseZCount(uno(QStringLiteral("20502700"))))
                    nuovoZ = *letto + 1;
                esito = {EsitoRt::ok, QStringLiteral("Scontrino annullato."), {}, nuovoZ};
                return;
            }
            uno(QStringLiteral("108801"));
            esito = {EsitoRt::errore,
                     sondaValida ? kNonTrova
                                 : QStringLiteral("La stampante fiscale non ha fatto l'annullo "
                                                  "(numeri o data sbagliati, oppure non accetta "
                                                  "l'annullo automatico)."),
                     {},
                     {}};
        };
        _epson.sessione(ind.ip, ind.porta, corpo, primaDelPrimoByte);
    } catch (const ErroreRt& e) {
        if (!aperta) return {EsitoRt::nonRaggiungibile, nessunAnnullo(ind.ip), {}, {}};
        if (!rigaInviata)
            return {EsitoRt::errore,
                    QStringLiteral("La comunicazione con la stampante fiscale si è interrotta "
                                   "prima dell'annullo (") +
                        e.testo() + QStringLiteral("): nessun annullo fatto. Riprova."),
                    {},
                    {}};
        return {EsitoRt::incerto,
                QStringLiteral("La comunicazione con la stampante fiscale si è interrotta durante "
                               "l'annullo (") +
                    e.testo() + QStringLiteral("). Guarda se è uscito il documento di annullo."),
                {},
                {}};
    }
    return esito;
}

}  // namespace tavolex
