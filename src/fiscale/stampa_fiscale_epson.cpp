#include "data/codici.h"
#include "fiscale/annullo_rt.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/fattura_epson.h"
#include "fiscale/giornale_in_corso.h"
#include "fiscale/stampa_fiscale.h"
#include "fiscale/stampa_fiscale_testi.h"
#include "util/numero_cifre.h"

namespace tavolex {

using namespace testi_rt;

namespace {

const QString kSet24 = QStringLiteral(
    "Sulla RT devono essere abilitati i documenti: SET 24 \"Abilita documenti = SI\" (da "
    "tastiera, dopo una chiusura fiscale). L'ultimo documento non deve essere un reso o un "
    "annullo.");

// The Epson closure check: its reply tells whether a document is open and
// carries the printer's document counter.
const QString kVerifica = QStringLiteral("107001");

// The counter of a closure check's reply (the number the next document
// takes, or the open one's); none when the reply is no readable check.
std::optional<qint64> contatore1070(const QString& risposta) {
    const QString r = risposta.trimmed();
    if (!r.startsWith(QStringLiteral("1070")) || r.size() < 11) return std::nullopt;
    return numeroDaCifre(r.mid(6, 4));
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

    // An earlier attempt whose document may have closed with its reply lost:
    // the retry takes that document rather than print the sale again.
    if (auto preso = _giaChiusoEpson(ind, vista, scontrino, primaDelPrimoByte)) return *preso;

    // The reading that the printer's state after the run is compared with:
    // the invoice counter, or for a receipt the closure check read right after
    // the receipt's first command.
    QStringList lista{QStringLiteral("20502700")};
    qsizetype lettura = 0;
    if (fattura) {
        lettura = lista.size();
        lista << QStringLiteral("4225") << QStringLiteral("108801")
              << FatturaEpson::righeCliente(_cliente(d.clienteJson))
              << QStringLiteral("10890100000") << scontrino.mid(2) << QStringLiteral("4225");
    } else {
        lista << scontrino.value(0);
        lettura = lista.size();
        lista << kVerifica << scontrino.mid(1) << kVerifica;
    }

    qsizetype ultimoPagamento = -1;
    for (qsizetype i = 0; i < lista.size(); ++i)
        if (lista.at(i).startsWith(QStringLiteral("1084"))) ultimoPagamento = i;
    // An empty reply to a command of the body, or to the abort of what an
    // earlier attempt left open, may mean it was not carried out: the
    // document would close without it (or with the earlier lines), so nothing
    // more is sent before the last payment; the next attempt aborts the open
    // document. The readings decide by themselves.
    const auto vuotaFerma = [&](qsizetype i) {
        return i > 0 && i != lettura && i < ultimoPagamento;
    };

    // The list is in the journal before its first byte goes out (see the Custom's).
    std::optional<GiornaleInCorso> inCorso;
    const PrimaDelPrimoByte giornalata = [&] {
        if (primaDelPrimoByte) primaDelPrimoByte();
        inCorso.emplace(_conto, lista, id);
    };
    EpsonRtClient::Esito esito;
    try {
        esito = _epson.run(ind.ip, ind.porta, lista, std::nullopt, giornalata, vuotaFerma);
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
    if (inCorso) inCorso->concludi(risposte);

    if (k > 0 && k < lista.size() && risposte.last().isEmpty() && vuotaFerma(k - 1)) {
        const QString archiviato = lista.at(k - 1) + QStringLiteral(" → ");
        _segnaErrore(id, archiviato);
        const QString& comando = lista.at(k - 1);
        const bool set24 = comando.startsWith(QStringLiteral("1089")) ||
                           (fattura && comando.startsWith(QStringLiteral("1078")));
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale non ha risposto al comando ") +
                    comando.left(4) +
                    QStringLiteral(" prima del pagamento: il documento non è stato emesso. ") +
                    (set24 ? kSet24 : QStringLiteral("Riprova.")),
                {},
                {}};
    }
    if (esito.errore) {
        _segnaErrore(id, QStringLiteral("Comunicazione interrotta: ") + esito.errore->testo());
        if (ultimoPagamento >= 0 && k < ultimoPagamento)
            return {EsitoRt::errore,
                    QStringLiteral("La comunicazione con la stampante fiscale si è interrotta "
                                   "prima del pagamento: il documento non è stato emesso. "
                                   "Riprova."),
                    {},
                    {}};
        return {EsitoRt::incerto, interrottaStampa(fattura), {}, {}};
    }

    // Everything after the end of the body only reads the printer's counters:
    // a failure there leaves the document's fate to the paper.
    const qsizetype fine = lista.indexOf(QStringLiteral("108701"));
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
    std::optional<qint64> numeroZ;
    if (const auto z = EpsonReceiptBuilder::parseZCount(risposte.value(0))) numeroZ = *z + 1;
    return _emesso(id, fattura, prova.numeroDoc, numeroZ);
}

std::optional<RisultatoRt> StampaFiscale::_giaChiusoEpson(
    const IndirizzoRt& ind, const DocumentoVista& vista, const QStringList& scontrino,
    const PrimaDelPrimoByte& primaDelPrimoByte) {
    const Documento& d = vista.documento;
    const bool fattura = d.tipo == kFattura;
    const ContoRepo::GiornaleDocumento giornale = _conto.giornaleDocumento(d.id).result();
    // The last attempt's rows: the counters, then for an invoice its counter
    // read before it, for a receipt the abort and the closure check.
    const QList<RtLog>& righe = giornale.righe;
    const QString lettura = fattura ? QStringLiteral("4225") : kVerifica;
    const qsizetype salto = fattura ? 1 : 2;
    qsizetype inizio = -1;
    for (qsizetype i = righe.size() - 1 - salto; i >= 0 && inizio < 0; --i)
        if (righe.at(i).comando == QStringLiteral("20502700") &&
            righe.at(i + salto).comando == lettura &&
            (fattura || righe.at(i + 1).comando == QStringLiteral("108801")))
            inizio = i;
    // Nobody else may have used the printer since the attempt began.
    if (inizio < 0 || giornale.altriDopoLaRiga(inizio)) return std::nullopt;
    // The attempt may be a replaced document's: its sale lines must be this
    // one's, or what it closed is not this bill.
    const auto righeVendita = [](const QStringList& comandi) {
        QStringList v;
        for (const QString& c : comandi)
            if (c.startsWith(QStringLiteral("1080")) || c.startsWith(QStringLiteral("1083")))
                v << c;
        return v;
    };
    QStringList inviati;
    for (qsizetype i = inizio; i < righe.size(); ++i) inviati << righe.at(i).comando;
    if (righeVendita(inviati) != righeVendita(scontrino)) return std::nullopt;
    // A refused command leaves a document that is not the bill: never taken.
    // Its closing acknowledged proves that it closed.
    bool chiusoRisposto = false;
    for (qsizetype i = inizio; i < righe.size() && !chiusoRisposto; ++i) {
        const QString r = righe.at(i).risposta.value_or(QString());
        if (righe.at(i).comando == QStringLiteral("108701"))
            chiusoRisposto = !r.trimmed().isEmpty() && !EpsonReceiptBuilder::isError(r);
        else if (EpsonReceiptBuilder::isError(r))
            return std::nullopt;
    }
    const QString prima = righe.at(inizio + salto).risposta.value_or(QString());
    const bool leggibile = fattura ? FatturaEpson::numeroDaParametri(prima).has_value()
                                   : contatore1070(prima).has_value();
    if (!leggibile && !chiusoRisposto) return std::nullopt;

    EpsonRtClient::Esito esito;
    try {
        esito = _epson.run(ind.ip, ind.porta, {lettura}, std::nullopt, primaDelPrimoByte);
    } catch (const ErroreRt&) {
        esito.errore = ErroreRt(ErroreRt::Tipo::connessione, QString());
    }
    _logTutti(QStringList{lettura}.mid(0, esito.risposte.size()), esito.risposte, d.id);
    const QString ora = esito.risposte.value(0);
    if (esito.errore || ora.isEmpty()) {
        _segnaErrore(d.id, kNonRispondeNienteEmesso);
        return RisultatoRt{EsitoRt::errore, kNonRispondeNienteEmesso, {}, {}};
    }
    // The number of the last document closed, by the reading now.
    std::optional<qint64> numeroDoc;
    if (leggibile) {
        const Prova prova = fattura ? provaFattura(prima, ora) : provaScontrino(prima, ora);
        if (prova.stato != Prova::Stato::chiuso) return std::nullopt;
        numeroDoc = prova.numeroDoc;
    } else {
        const std::optional<qint64> n =
            fattura ? std::optional<qint64>(FatturaEpson::numeroDaParametri(ora))
                    : contatore1070(ora);
        const bool chiuso = fattura || ora.trimmed().mid(10, 1) == QStringLiteral("1");
        if (!n || *n < 1 || !chiuso) return std::nullopt;
        numeroDoc = *n - 1;
    }
    std::optional<qint64> numeroZ;
    if (const auto z = EpsonReceiptBuilder::parseZCount(righe.at(inizio).risposta.value_or("")))
        numeroZ = *z + 1;
    return _emesso(d.id, fattura, numeroDoc, numeroZ);
}

// ---- chiusuraZ ----

RisultatoRt StampaFiscale::_chiusuraEpson(const IndirizzoRt& ind,
                                          const PrimaDelPrimoByte& primaDelPrimoByte) {
    const QStringList lista = EpsonReceiptBuilder::buildChiusura();
    EpsonRtClient::Esito esito;
    try {
        esito = _epson.run(ind.ip, ind.porta, lista, std::nullopt, primaDelPrimoByte);
    } catch (const ErroreRt&) {
        return {EsitoRt::nonRaggiungibile, chiusuraSenzaRisposta(ind.ip), {}, {}};
    }
    const QStringList& risposte = esito.risposte;
    for (qsizetype i = 0; i < risposte.size(); ++i)
        _log(lista.at(i), risposte.at(i), esitoChiusura(risposte.at(i)), std::nullopt);
    if (esito.errore && risposte.isEmpty())
        return {EsitoRt::nonRaggiungibile, kNessunaChiusura, {}, {}};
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
    try {
        lettura = _epson.run(ind.ip, ind.porta, {lista.first()});
    } catch (const ErroreRt&) {
    }
    for (const QString& r : lettura.risposte)
        _log(lista.first(), r, esitoChiusura(r), std::nullopt);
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
    return {EsitoRt::incerto, linkCaduto ? kChiusuraInterrotta : kChiusuraNonLetta, {}, {}};
}

// ---- annulla ----

RisultatoRt StampaFiscale::_annullaEpson(qint64 documentoId, const IndirizzoRt& ind, int z, int doc,
                                         const QDateTime& data,
                                         const PrimaDelPrimoByte& primaDelPrimoByte) {
    bool aperta = false;
    bool rigaInviata = false;
    RisultatoRt esito;
    try {
        const auto corpo = [&](const EpsonRtClient::Invia& invia) {
            aperta = true;
            const auto uno = [&](const QString& comando) {
                const QString r = invia(comando);
                _log(comando, r, esitoDocumento(r), documentoId);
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
