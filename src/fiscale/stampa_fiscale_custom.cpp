#include "data/codici.h"
#include "fiscale/annullo_rt.h"
#include "fiscale/fattura_rt.h"
#include "fiscale/fiscal_receipt_builder.h"
#include "fiscale/giornale_in_corso.h"
#include "fiscale/recupero_custom.h"
#include "fiscale/registro_rt.h"
#include "fiscale/stampa_fiscale.h"
#include "fiscale/stampa_fiscale_testi.h"
#include "fiscale/vendita_rt.h"
#include "giornale/comandi_custom.h"
#include "util/numero_cifre.h"

namespace tavolex {

using namespace testi_rt;

namespace {

using namespace comandi_custom;
using registro::fattureDa1004;
using registro::inizioLista;
using registro::numeroDa1003;
using registro::riuscito;
using registro::zDa1104;

// The link failed: no time, no connection, or a broken send or receive (a
// rejected frame is the printer's refusal).
bool linkCaduto(const QString& r) {
    const std::optional<GuastoLink> g = CustomRtSessione::guasto(r);
    return g && *g != GuastoLink::frameRifiutato;
}

// Nothing reached the printer: no time, or no connection.
bool nonRaggiunta(const QString& r) {
    const std::optional<GuastoLink> g = CustomRtSessione::guasto(r);
    return g == GuastoLink::tempo || g == GuastoLink::connessione;
}

// What the journal tells of this document's last attempt on the printer.
struct Precedente {
    // The attempt sent its document and nobody used the printer since: a
    // document the printer holds open is this one.
    bool nostro = false;
    // Every line, payment and customer field of it was acknowledged, and its
    // list sold what this document sells now: what it left holds the bill.
    bool intero = false;
    std::optional<qint64> numeroZ;
};

Precedente precedente(const ContoRepo::GiornaleDocumento& giornale, const QStringList& lista) {
    const QList<RtLog>& righe = giornale.righe;
    qsizetype inizio = -1;
    for (qsizetype i = righe.size() - 2; i >= 0 && inizio < 0; --i)
        if (inizioLista(righe, i)) inizio = i;
    Precedente p;
    if (inizio < 0) return p;
    p.nostro = !giornale.altriDopoLaRiga(inizio);
    p.numeroZ = zDa1104(righe.at(inizio).risposta.value_or(QString()));
    // The list's rows run until the next session's state reading.
    qsizetype fine = inizio + 1;
    while (fine < righe.size() && righe.at(fine).comando != kStato) ++fine;
    QStringList inviati;
    bool riusciti = true;
    for (qsizetype i = inizio; i < fine; ++i) {
        const QString& c = righe.at(i).comando;
        inviati << c;
        if (!vendita::di({c}).isEmpty() && !riuscito(righe.at(i).risposta.value_or(QString())))
            riusciti = false;
    }
    // The same sale, whatever number the program gave the document it was for.
    p.intero = riusciti && vendita::stessa(inviati, lista);
    return p;
}

// The state reading before a document ("1012", then "1021") that cannot be
// read: the printer's own reply is named; silence or a link failure is no
// answer.
QString statoIlleggibile(const QString& r1012, const QString& r1021) {
    const bool primo = rispostaDiErrore(r1012) || !numeroDaCifre(r1012.trimmed());
    const QString& r = primo ? r1012 : r1021;
    if (r.trimmed().isEmpty() || linkCaduto(r)) return kNonRispondeNienteEmesso;
    return QStringLiteral("La stampante fiscale non ha dato lo stato del documento in corso (") +
           (primo ? kStato : kStatoFattura) + QStringLiteral(" → ") + r.trimmed() +
           QStringLiteral("): il documento non è stato emesso. Riprova tra poco.");
}

// The closures made, by a counters reply ("1104"): none for an error or a
// reply with too few digits.
std::optional<qint64> zFatte(const QString& risposta) {
    if (rispostaDiErrore(risposta)) return std::nullopt;
    QString cifre;
    for (const QChar c : risposta)
        if (c >= QChar('0') && c <= QChar('9')) cifre.append(c);
    if (cifre.size() < 4) return std::nullopt;
    return numeroDaCifre(cifre.left(4));
}

// A closing the printer refused: its own "ERR…" reply, not a link failure.
bool chiusuraRifiutata(const QString& r) {
    return rispostaDiErrore(r) && !linkCaduto(r);
}

// The receipt whose body the printer holds open: the journal's last list
// (nothing else of the program opens a body, and no list goes out over an
// open one), when it is another document's receipt and its closing was not
// acknowledged.
struct Corpo {
    qint64 documento = 0;
    // Its closing's row.
    qint64 riga = 0;
    // The receipt counter read just before its list, and the closure its
    // list opened with: the count starts again at each Z.
    std::optional<qint64> prima;
    std::optional<qint64> z;
};
std::optional<Corpo> corpoDi(const QList<RtLog>& righe, qint64 id) {
    for (qsizetype i = righe.size() - 2; i >= 0; --i) {
        if (!inizioLista(righe, i)) continue;
        const std::optional<qint64> documento = righe.at(i).documentoId;
        if (!documento || *documento == id || !righe.at(i + 1).comando.startsWith(kRiga))
            return std::nullopt;
        for (qsizetype j = i + 1; j < righe.size() && righe.at(j).documentoId == documento; ++j) {
            if (righe.at(j).comando != kChiudi) continue;
            if (riuscito(righe.at(j).risposta.value_or(QString()))) return std::nullopt;
            Corpo c{*documento, righe.at(j).id, std::nullopt,
                    zDa1104(righe.at(i).risposta.value_or(QString()))};
            if (i > 0 && righe.at(i - 1).comando == kNumeroScontrino)
                c.prima = numeroDa1003(righe.at(i - 1).risposta.value_or(QString()));
            return c;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

QString StampaFiscale::_unoCustom(const IndirizzoRt& ind, const QString& comando) {
    return _custom.run(ind.ip, ind.porta, {comando}).value(0);
}

// ---- emetti ----

RisultatoRt StampaFiscale::_emettiCustom(const IndirizzoRt& ind, const DocumentoVista& vista,
                                         const PrimaDelPrimoByte& primaDelPrimoByte) {
    // Built before the session: a document the builder refuses never reaches
    // the printer, so its refusal is never a question about the paper.
    QStringList scontrino;
    if (auto rifiuto = _scontrino(vista, &FiscalReceiptBuilder::buildScontrino, scontrino))
        return *rifiuto;
    const Documento& d = vista.documento;
    QStringList lista{kContatori};
    if (d.tipo == kFattura)
        lista << kApriFattura << FatturaRt::datiCliente(_cliente(d.clienteJson)) << scontrino
              << kChiudiFattura;
    else
        lista << scontrino << kNumeroScontrino;
    // Read before the session journals anything of its own.
    const ContoRepo::GiornaleDocumento giornale = _conto.giornaleDocumento(d.id).result();
    return _custom.sessione(
        ind.ip, ind.porta,
        [&](CustomRtSessione& s) { return _emettiCustomSu(s, vista, lista, giornale); },
        primaDelPrimoByte);
}

RisultatoRt StampaFiscale::_emettiCustomSu(CustomRtSessione& s, const DocumentoVista& vista,
                                           const QStringList& lista,
                                           const ContoRepo::GiornaleDocumento& giornale) {
    const Documento& d = vista.documento;
    const qint64 id = d.id;
    const bool fattura = d.tipo == kFattura;

    if (auto esito = _recuperoCustom(s, vista, lista, giornale)) return *esito;
    if (auto esito = _nonDovuto(id)) return *esito;
    // The counter this attempt's closing moves, read before it: whichever
    // attempt comes next proves by it whether this one's document was numbered.
    // Unread, with no earlier reading standing in, that closing could never
    // be proven, and a lost reply would leave only a guess: nothing goes out.
    const QString letto = inviaGiornalato(_conto, s, {contatoreDi(fattura)}, id).value(0);
    const bool letta = fattura ? fattureDa1004(letto).has_value() : numeroDa1003(letto).has_value();
    // An earlier reading stands in only where the closure read now proves
    // no close came since it: a close restarts the count. Read only when the
    // journal holds one that could stand in.
    const auto noto = [&] {
        const QList<RtLog> righe = _conto.giornaleRecente(registro::kRigheLette).result();
        std::optional<qint64> ultima;
        for (qsizetype k = righe.size() - 1; k >= 0 && !ultima; --k)
            if (righe.at(k).comando == kContatori)
                ultima = zDa1104(righe.at(k).risposta.value_or(QString()));
        if (!registro::contatoreNoto(righe, fattura, ultima)) return false;
        const QString z = inviaGiornalato(_conto, s, {kContatori}, id).value(0);
        return registro::contatoreNoto(_conto.giornaleRecente(registro::kRigheLette).result(),
                                       fattura, zDa1104(z))
            .has_value();
    };
    if (!letta && !noto()) {
        const QString testo = contatoreNonDato(contatoreDi(fattura), letto);
        _segnaErrore(id, testo);
        return {EsitoRt::errore, testo, {}, {}};
    }

    const qsizetype chiusura = lista.indexOf(fattura ? kChiudiFattura : kChiudi);
    // The whole list is in the journal before its first command goes out, and
    // the replies so far before its closing does: a program stopped once the
    // closing went out leaves a closing the next attempt proves by the
    // counters, as one whose reply was lost.
    GiornaleInCorso inCorso(_conto, lista, id);
    qsizetype scritte = 0;
    // One command at a time, stopping at the first reply that reports a
    // failure or that never came: a command left unanswered must not be
    // followed by the rest of the document on a new connection.
    QStringList risposte;
    qsizetype e = -1;
    bool ultimaChiusa = false;
    for (const QString& comando : lista) {
        if (e >= 0) {
            risposte << QString();
            continue;
        }
        if (risposte.size() == chiusura) {
            inCorso.rispondi(0, risposte);
            scritte = risposte.size();
        }
        const QString r = s.run({comando}, true).value(0);
        ultimaChiusa = s.ultimaChiusa();
        risposte << r;
        if (r.isEmpty() || rispostaDiErrore(r)) e = risposte.size() - 1;
    }
    // The commands after a stop never went out: no row stays for them, so no
    // closing of this list is left for a later attempt to prove or void.
    if (e >= 0)
        inCorso.concludi(risposte.mid(0, e + 1));
    else
        inCorso.rispondi(scritte, risposte.mid(scritte));
    if (e < 0) {
        std::optional<qint64> numeroDoc;
        if (fattura) {
            // The number is the digits the reply ends with: a reply cut by the
            // closing connection ends with some other digits, so it gives none.
            if (!ultimaChiusa)
                if (const auto n = FatturaRt::numeroDaRisposta(risposte.last())) numeroDoc = *n;
        } else {
            numeroDoc = numeroDa1003(risposte.last());
        }
        return _emesso(id, fattura, numeroDoc);
    }

    const QString& comando = lista.at(e);
    const QString& r = risposte.at(e);
    // Only the number read after an acknowledged closing failed: the receipt
    // is issued, stored without a number rather than with a guessed one.
    if (e > chiusura && riuscito(risposte.at(chiusura))) return _emesso(id, fattura, std::nullopt);
    const qsizetype prima3101 = [&] {
        for (qsizetype i = 0; i < lista.size(); ++i)
            if (lista.at(i).startsWith(kRiga)) return i;
        return lista.size();
    }();
    if (fattura && e < prima3101) inviaGiornalato(_conto, s, {kAbbandonaFattura}, id);
    _segnaErrore(id, comando + QStringLiteral(" → ") + r);
    // From the document's closing command on ("3013" closes a receipt,
    // "71043R" an invoice), it may be closed: whatever the reply, only the
    // paper can tell. Before it the printer cannot hold it closed: not issued,
    // and the next attempt settles the body left open.
    if (e == chiusura && chiusuraRifiutata(r))
        return {EsitoRt::incerto,
                QStringLiteral("La stampante fiscale ha rifiutato la chiusura del documento (") +
                    r + QStringLiteral("). ") + guardaLaStampante(fattura),
                {},
                {}};
    if (e >= chiusura) return {EsitoRt::incerto, interrottaStampa(fattura), {}, {}};
    if (e == 0 && nonRaggiunta(r))
        return {EsitoRt::nonRaggiungibile,
                QStringLiteral("La stampante fiscale non risponde. Riprova tra poco."),
                {},
                {}};
    // A link that failed refused nothing: paper and cover are not the matter.
    if (linkCaduto(r) || r.isEmpty())
        return {EsitoRt::errore,
                QStringLiteral("La comunicazione con la stampante fiscale si è interrotta (") +
                    (r.isEmpty() ? QStringLiteral("nessuna risposta") : r) +
                    QStringLiteral(") prima della chiusura del documento: il documento non è "
                                   "stato emesso. Riprova tra poco."),
                {},
                {}};
    return {EsitoRt::errore,
            QStringLiteral("La stampante fiscale ha rifiutato il comando ") + comando.left(4) +
                QStringLiteral(" (") + r + QStringLiteral("): il documento non è stato emesso. ") +
                kCartaCoperchio,
            {},
            {}};
}

// Reads the printer, decides by the table of the recovery with what the
// journal says of this document's attempts, carries the step out, and reads
// again until nothing is left open; then settles what the printer still owes.
std::optional<RisultatoRt> StampaFiscale::_recuperoCustom(
    CustomRtSessione& s, const DocumentoVista& vista, const QStringList& lista,
    const ContoRepo::GiornaleDocumento& giornale) {
    using namespace recupero;
    const Documento& d = vista.documento;
    const qint64 id = d.id;
    const bool fattura = d.tipo == kFattura;
    const auto invia = [&](const QStringList& comandi) {
        return inviaGiornalato(_conto, s, comandi, id);
    };
    const Precedente p = precedente(giornale, lista);
    const Giornale g{fattura, p.nostro && p.intero};

    QStringList stato = invia({kStato, kStatoFattura});
    Lettura l{recupero::stato(stato.value(0), stato.value(1))};
    // What the counters read around a closing here told.
    std::optional<qint64> z;
    std::optional<qint64> dopo;
    QString chiusura;
    int chiusureQui = 0;
    // The state read after an invoice's abort: one still open stays so.
    const auto dopoLAbbandono = [&] {
        const Stato letto = recupero::stato(stato.value(0), stato.value(1));
        return Lettura{letto, ChiusuraProvata::nessuna, Prova::ignoto, false, true};
    };
    for (;;) {
        const Passo passo = decidi(l, g);
        switch (passo) {
            case Passo::fermati: {
                // A reply the printer gave is named: it answered, but not a state.
                // (Else the counter before a closing went unread.)
                const QString illeggibile =
                    recupero::stato(stato.value(0), stato.value(1)) == Stato::illeggibile
                        ? statoIlleggibile(stato.value(0), stato.value(1))
                        : kNonRispondeNienteEmesso;
                _segnaErrore(id, illeggibile);
                return RisultatoRt{EsitoRt::errore, illeggibile, {}, {}};
            }
            case Passo::chiudiCorpo: {
                // Read before the closing: the body is the last list's.
                const std::optional<Corpo> corpo =
                    corpoDi(_conto.giornaleRecente(registro::kRigheLette).result(), id);
                // Inside an invoice "3013" only ends the body: the receipt
                // counter moves only for a receipt.
                const auto prima = numeroDa1003(invia({kNumeroScontrino}).value(0));
                // Unread before, a closing could never be proven: nothing is
                // closed, and the body waits for an attempt that reads it.
                if (!prima) {
                    l = {Stato::illeggibile};
                    continue;
                }
                chiusura = invia(l.stato == Stato::daPagare ? QStringList{kFinePagamenti, kChiudi}
                                                            : QStringList{kChiudi})
                               .last();
                const QStringList letti = invia({kContatori, kNumeroScontrino});
                z = zDa1104(letti.value(0));
                dopo = numeroDa1003(letti.value(1));
                // The body still open, the counter where it stood before that
                // receipt's list in the same closure: a "Sì" about it was
                // wrong. Whatever this closing made of the body, the ledger
                // voids it as no document's print, so that document is owed
                // again. Read in another closure (a Z at the keys since, over
                // a body opened there), the count proves nothing.
                if (corpo && corpo->prima == prima && corpo->z && *corpo->z == z) {
                    ContoRepo& conto = _conto;
                    const QString riga =
                        registro::kUscitoSmentito + QStringLiteral(" R%1").arg(corpo->riga);
                    const DocumentoVista smentito =
                        conto.caricaDocumento(corpo->documento).result();
                    const bool riaperto =
                        conto.db()
                            .run([&conto, documento = corpo->documento, riga](Conn& c) {
                                return conto.smentisciUscito(c, documento, riga);
                            })
                            .result();
                    // Its table may have just opened again: whoever is at
                    // the till hears it.
                    if (riaperto) _diciTenuta(smentito, std::nullopt, false, id);
                }
                l = {l.stato, ChiusuraProvata::qui, prova(prima, dopo)};
                continue;
            }
            case Passo::sblocca:
                invia({kSblocca});
                l = {Stato::altro};
                continue;
            case Passo::rileggi:
            case Passo::rileggiStato:
                // The state read again: after a closing that closed nothing,
                // a body still open stays so. A closing here can only be
                // repeated a few times.
                stato = invia({kStato, kStatoFattura});
                l = {recupero::stato(stato.value(0), stato.value(1)), ChiusuraProvata::nessuna,
                     Prova::ignoto, passo == Passo::rileggi || ++chiusureQui > 2};
                continue;
            case Passo::nonChiuso: {
                const QString testo =
                    l.stato == Stato::fatturaAperta
                        ? QStringLiteral(
                              "Sulla stampante fiscale è rimasta aperta una fattura incompleta e "
                              "non si è chiusa né annullata. Riprova: il documento non è stato "
                              "emesso.")
                        : QStringLiteral(
                              "Sulla stampante fiscale era rimasto aperto uno scontrino "
                              "incompleto e non si è chiuso (") +
                              chiusura +
                              QStringLiteral("). Riprova: il documento non è stato emesso.");
                _segnaErrore(id, testo);
                return RisultatoRt{EsitoRt::errore, testo, {}, {}};
            }
            case Passo::prendi:
                return _emesso(id, false, dopo, z);
            case Passo::chiedi:
                // This document's whole one may have closed: the paper tells.
                _segnaErrore(id, kChiudi + QStringLiteral(" → ") + chiusura);
                return RisultatoRt{EsitoRt::incerto, interrottaStampa(false), {}, {}};
            case Passo::chiudiFattura: {
                // This document's whole invoice: closed by its own closing command.
                const QString r = invia({kChiudiFattura}).value(0);
                if (riuscito(r)) {
                    std::optional<qint64> numero;
                    // A reply cut by the closing connection gives no number.
                    if (!s.ultimaChiusa())
                        if (const auto n = FatturaRt::numeroDaRisposta(r)) numero = *n;
                    return _emesso(id, true, numero);
                }
                stato = invia({kStato, kStatoFattura});
                if (recupero::stato(stato.value(0), stato.value(1)) == Stato::fatturaAperta) {
                    invia({kAbbandonaFattura});
                    stato = invia({kStato, kStatoFattura});
                }
                // Closed or not, the day's invoices prove it in what the
                // printer owes; still open, it is not issued.
                l = dopoLAbbandono();
                continue;
            }
            case Passo::abbandonaFattura:
                invia({kAbbandonaFattura});
                stato = invia({kStato, kStatoFattura});
                l = dopoLAbbandono();
                continue;
            case Passo::registro:
                return _saldaRegistroCustom(s, id, fattura, lista);
            case Passo::salta:
            case Passo::leggiContatori:
            case Passo::annullaVoce:
            case Passo::chiediVoce:
            case Passo::chiediPrecedente:
            case Passo::daProvare:
            case Passo::annullaAMano:
            case Passo::diversa:
            case Passo::registraAltro:
            case Passo::riprendi:
            case Passo::registraSostituita:
            case Passo::lasciaSostituita:
            case Passo::chiediSostituita:
                break;
        }
        return _saldaRegistroCustom(s, id, fattura, lista);
    }
}

// ---- chiusuraZ ----

RisultatoRt StampaFiscale::_chiusuraCustom(const IndirizzoRt& ind,
                                           const PrimaDelPrimoByte& primaDelPrimoByte) {
    return _custom.sessione(
        ind.ip, ind.porta,
        [&](CustomRtSessione& s) {
            // The last moment a counter proves the day's receipts: what the
            // printer owes is settled before the close.
            if (auto esito = _saldaRegistroCustom(s, std::nullopt, false, {})) return *esito;
            return _chiusuraCustomSu(s);
        },
        primaDelPrimoByte);
}

RisultatoRt StampaFiscale::_chiusuraCustomSu(CustomRtSessione& s) {
    // The closure counter read before and after: a close is done only when
    // it moved by one, whatever the reply to "2002" said or did not say.
    // Each step is in the journal before its first byte and its replies
    // before the next goes out: a program stopped during the Z leaves the
    // readings it followed and the Z itself, so the next start knows it was
    // sent, under which closure and with which total.
    const QStringList letture = inviaGiornalato(_conto, s, {kContatori, kTotali}, std::nullopt);
    const std::optional<qint64> prima = zFatte(letture.value(0));
    // Without the count before it, a Z's number would be only a guess.
    if (!prima) {
        if (linkCaduto(letture.value(0)))
            return {EsitoRt::nonRaggiungibile, kNessunaChiusura, {}, {}};
        return {EsitoRt::errore, chiusureNonDate(kContatori, letture.value(0)), {}, {}};
    }
    const QString chiusura =
        inviaGiornalato(_conto, s, {kChiusuraGiornaliera}, std::nullopt).value(0);
    const QString rilettura = inviaGiornalato(_conto, s, {kContatori}, std::nullopt).value(0);
    const std::optional<qint64> dopo = zFatte(rilettura);
    // The total the Z holds: read after the ledger settled, just before it.
    const std::optional<TotaliRt> totali = totaliDa1004(letture.value(1));
    const auto eseguita = [&](qint64 numero) {
        RisultatoRt r{EsitoRt::ok, QStringLiteral("Chiusura eseguita."), {}, numero};
        if (totali) r.totaleRtCent = totali->totaleCent;
        return r;
    };
    if (dopo && *dopo == *prima + 1) return eseguita(*dopo);
    // Never sent, or refused: not done.
    if (CustomRtSessione::guasto(chiusura) == GuastoLink::connessione)
        return {EsitoRt::nonRaggiungibile, kNessunaChiusura, {}, {}};
    if (chiusuraRifiutata(chiusura))
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale ha rifiutato la chiusura (") + chiusura +
                    QStringLiteral(")."),
                {},
                {}};
    if (dopo && *dopo == *prima)
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale non ha eseguito la chiusura (") +
                    (chiusura.trimmed().isEmpty() ? QStringLiteral("nessuna risposta") : chiusura) +
                    QStringLiteral("): nessuna chiusura registrata. Riprova."),
                {},
                {}};
    // Acknowledged, and only the counter read after it not given: no link broke.
    const bool soloLettura = riuscito(chiusura) && !linkCaduto(rilettura);
    // The counter read just before it gives its closure, should it have
    // come out: the cashier's "Sì" records it under that number.
    return {EsitoRt::incerto, soloLettura ? kChiusuraNonLetta : kChiusuraInterrotta, {},
            *prima + 1};
}

// ---- annulla ----

RisultatoRt StampaFiscale::_annullaCustom(qint64 documentoId, const IndirizzoRt& ind, int numeroZ,
                                          int numeroDoc, const QDateTime& data,
                                          const PrimaDelPrimoByte& primaDelPrimoByte) {
    return _custom.sessione(
        ind.ip, ind.porta,
        [&](CustomRtSessione& s) {
            return _annullaCustomSu(s, documentoId, numeroZ, numeroDoc, data);
        },
        primaDelPrimoByte);
}

RisultatoRt StampaFiscale::_annullaCustomSu(CustomRtSessione& s, std::optional<qint64> documentoId,
                                            int numeroZ, int numeroDoc, const QDateTime& data,
                                            bool forseGiaAnnullato, bool forseMancante,
                                            bool* nessuno) {
    const auto uno = [&](const QString& comando) {
        return inviaGiornalato(_conto, s, {comando}, documentoId).value(0).trimmed();
    };
    const auto passo = [&](int flag) {
        return uno(AnnulloRt::custom(numeroZ, data, numeroDoc, flag));
    };
    const QString verifica = passo(9);
    if (linkCaduto(verifica))
        return {EsitoRt::nonRaggiungibile,
                QStringLiteral("La stampante fiscale non risponde. Nessun annullo fatto."),
                {},
                {}};
    if ((forseGiaAnnullato && verifica == QStringLiteral("2")) ||
        (forseMancante && verifica == QStringLiteral("0")))
        return {EsitoRt::ok, QStringLiteral("Scontrino annullato."), {}, {}};
    if (verifica == QStringLiteral("0")) {
        if (nessuno) *nessuno = true;
        return {EsitoRt::errore, kNonTrova, {}, {}};
    }
    if (verifica == QStringLiteral("2"))
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale non permette di annullare questo scontrino "
                               "(è già annullato o ha un reso?)."),
                {},
                {}};

    // The printer's own refusal of the check: its next steps would be
    // refused too, and would not say why.
    if (rispostaDiErrore(verifica))
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale ha rifiutato la verifica dell'annullo (") +
                    verifica + QStringLiteral("): nessun annullo fatto."),
                {},
                {}};

    const QString prepara = passo(0);
    if (prepara != QStringLiteral("1")) {
        uno(kAbbandonaAnnullo);
        // The link failed before the void was printed: no refusal.
        if (linkCaduto(prepara) || prepara.isEmpty())
            return {EsitoRt::errore,
                    QStringLiteral("La comunicazione con la stampante fiscale si è interrotta "
                                   "prima dell'annullo: nessun annullo fatto. Riprova."),
                    {},
                    {}};
        if (prepara == QStringLiteral("0")) return {EsitoRt::errore, kNonTrova, {}, {}};
        if (prepara == QStringLiteral("2"))
            return {EsitoRt::errore,
                    QStringLiteral("La stampante fiscale non permette di annullare questo "
                                   "scontrino."),
                    {},
                    {}};
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale ha rifiutato l'annullo (") + prepara +
                    QStringLiteral("): nessun annullo fatto."),
                {},
                {}};
    }

    const QString annullo = passo(1);
    if (linkCaduto(annullo) || annullo.isEmpty())
        return {EsitoRt::incerto,
                QStringLiteral("La comunicazione con la stampante fiscale si è interrotta durante "
                               "l'annullo. Guarda se è uscito il documento di annullo."),
                {},
                {}};
    if (annullo != QStringLiteral("1")) {
        uno(kAbbandonaAnnullo);
        return {EsitoRt::errore,
                QStringLiteral("La stampante fiscale non ha stampato l'annullo (") + annullo +
                    QStringLiteral("): nessun annullo fatto."),
                {},
                {}};
    }
    return {EsitoRt::ok, QStringLiteral("Scontrino annullato."), {}, zDa1104(uno(kContatori))};
}

}  // namespace tavolex
