/*
 * Settles documents whose closing was sent to the fiscal printer by an earlier attempt and whose
 * outcome was left open, above all those since replaced by another document. Sostituite loads the
 * kept ones and describes each journal item to the recovery table, so leggi has to run before
 * contesto can recognise any. The step then chosen is carried out by _passoSostituita; where the
 * counters can no longer decide, the two _chiedi methods build the question for the cashier. The
 * other functions word the messages, which must agree in gender and number with the documents they
 * name. Database calls are waited for on the spot, so each step sees the effect of the one before.
 */
#include "fiscale/sostituite_rt.h"

#include "data/codici.h"
#include "data/conto_in_verifica.h"
#include "fiscale/registro_rt.h"
#include "fiscale/stampa_fiscale.h"
#include "util/euro.h"

namespace tavolex {

// Without an id, as at the day close, `_corrente` stays empty and no kept document can count as
// being of the same order.
Sostituite::Sostituite(ContoRepo& conto, std::optional<qint64> corrente)
    : _conto(conto), _id(corrente) {
    // A kept invoice of the same order and share may be this bill's own.
    if (_id) _corrente = _conto.caricaDocumento(*_id).result().documento;
}

// Replaces whatever an earlier call had loaded. The set returned has the form registro::aperte
// takes as `sostituite`, so the items listed and the documents looked up in contesto come from the
// same reading.
QSet<qint64> Sostituite::leggi(const QList<qint64>& ids) {
    _tenute = _conto.sostituite(ids).result();
    const QList<qint64> chiavi = _tenute.keys();
    return QSet<qint64>(chiavi.begin(), chiavi.end());
}

recupero::Contesto Sostituite::contesto(const registro::Voce& v, bool uguale, bool letto) const {
    // The document being issued now isn't treated as replaced, even if it is among those kept. An
    // item whose document was discarded has no id to look up, and ends as not found too.
    const auto tenuta =
        v.documentoId && v.documentoId != _id ? _tenute.constFind(*v.documentoId) : _tenute.cend();
    const bool sostituita = tenuta != _tenute.cend();
    // The order is tested for presence first because two empty optionals compare equal: two
    // counter bills with no order would otherwise pass for the same one.
    const bool stessaComanda =
        sostituita && _corrente && tenuta->comandaId && tenuta->comandaId == _corrente->comandaId;
    // `_id` is tested first for the same reason: at the day close an item with no document would
    // otherwise match the missing id. The last value also wants the same share: for shares "1/2"
    // and "2/2" of one order it is false, while `stessaComanda` is true. Two documents with no
    // share do match.
    recupero::Contesto c{_id && v.documentoId == _id, uguale, letto, sostituita,
                         stessaComanda && tenuta->quota == _corrente->quota};
    c.stessaComanda = stessaComanda;
    return c;
}

namespace {

// The customer an invoice is made out to; none when unreadable.
QString clienteDi(const Documento& d) {
    // The name is only decoration in a message, and some of these messages tell of a document
    // already recorded: an exception here would lose them.
    try {
        return StampaFiscale::_cliente(d.clienteJson).ragioneSociale.trimmed();
    } catch (const std::exception&) {
        return {};
    }
}

// "la fattura n. 10 intestata a Rossi Srl" or "lo scontrino n. 7 della
// quota 1/2", with its total when told. An invoice whose number no reply
// gave says where it is found.
QString ilDocumento(const DocumentoVista& tenuto, std::optional<qint64> numero, bool totale) {
    const Documento& d = tenuto.documento;
    const bool fattura = d.tipo == kFattura;
    QString quale = fattura ? QStringLiteral("la fattura") : QStringLiteral("lo scontrino");
    if (numero) quale += QStringLiteral(" n. %1").arg(*numero);
    if (fattura)
        if (const QString cliente = clienteDi(d); !cliente.isEmpty())
            quale += QStringLiteral(" intestata a ") + cliente;
    if (d.quota)
        quale += QStringLiteral(" della quota ") +
                 (*d.quota == kLibera ? QStringLiteral("libera") : *d.quota);
    if (totale) quale += QStringLiteral(" da ") + euro(d.totaleCent) + QStringLiteral(" €");
    // The hint stands in for both missing details; when the total is told, the total helps to find
    // the document instead.
    if (fattura && !numero && !totale)
        quale += QStringLiteral(" (il numero è sul giornale della stampante fiscale)");
    return quale;
}

}  // namespace

// Names a kept document to someone who may have another bill in hand, so unlike ilDocumento it
// adds the table, or says that it is a counter bill, and gives the total each time. For example
// "lo scontrino n. 7 della quota 1/2 del tavolo 5", followed by the amount.
QString nomeTenuta(const DocumentoVista& tenuta, std::optional<qint64> numero) {
    const Documento& d = tenuta.documento;
    const bool fattura = d.tipo == kFattura;
    QString nome = fattura ? QStringLiteral("la fattura") : QStringLiteral("lo scontrino");
    if (numero) nome += QStringLiteral(" n. %1").arg(*numero);
    if (fattura)
        if (const QString cliente = clienteDi(d); !cliente.isEmpty())
            nome += QStringLiteral(" di ") + cliente;
    if (d.quota)
        nome += QStringLiteral(" della quota ") +
                (*d.quota == kLibera ? QStringLiteral("libera") : *d.quota);
    nome += tenuta.tavoloNome ? QStringLiteral(" del tavolo ") + *tenuta.tavoloNome
                              : QStringLiteral(" di un conto al banco");
    return nome + QStringLiteral(" (%1 €)").arg(euro(d.totaleCent));
}

// Builds the sentence in two halves: what became of the document, then how its bill stands.
// `uscita` tells whether it was printed, whatever its kind; the kind only picks the gender of the
// words.
QString testoTenutaSaldata(const DocumentoVista& tenuta, std::optional<qint64> numero,
                           bool uscita, std::optional<qint64> restaCent) {
    const bool fattura = tenuta.documento.tipo == kFattura;
    QString testo = nomeTenuta(tenuta, numero);
    // The name opens the sentence here. It starts with "la" or "lo", so there is a first letter to
    // change.
    testo[0] = testo[0].toUpper();
    const QString conto = tenuta.tavoloNome ? QStringLiteral("del tavolo ") + *tenuta.tavoloNome
                                            : QStringLiteral("al banco");
    if (uscita)
        testo += fattura ? QStringLiteral(" è uscita: l'ho registrata")
                         : QStringLiteral(" è uscito: l'ho registrato");
    else
        testo += fattura ? QStringLiteral(" non è uscita") : QStringLiteral(" non è uscito");
    // None: a sale of its own order goes on now and tells what is left.
    if (!restaCent) return testo + QLatin1Char('.');
    testo += uscita ? QStringLiteral("; ") : QStringLiteral(": ");
    // Zero or less counts as fully paid. With 500 cents left the bill is said to be still due;
    // with 0 it is closed if this document came out, or already paid by others if it did not.
    if (*restaCent > 0)
        return testo + QStringLiteral("il conto %1 va ancora emesso (%2 €).")
                           .arg(conto, euro(*restaCent));
    if (!uscita) return testo + QStringLiteral("il conto %1 è già tutto pagato.").arg(conto);
    return testo + (tenuta.tavoloNome ? QStringLiteral("il tavolo è chiuso.")
                                      : QStringLiteral("il conto è chiuso."));
}

// Adds one sentence to `_registrate`. It must run after the document was recorded or let go,
// because what is left to pay is read here and has to include that act; `tenuta`, instead, must
// have been loaded before it.
void StampaFiscale::_diciTenuta(const DocumentoVista& tenuta, std::optional<qint64> numero,
                                bool uscita, std::optional<qint64> id) {
    const std::optional<qint64> comanda = tenuta.documento.comandaId;
    // A sale of that bill going on now (another share, the bill itself)
    // tells what is left of it in its own outcome.
    const bool inCorso =
        id && comanda && _conto.caricaDocumento(*id).result().documento.comandaId == comanda;
    // Stays empty also for a document with no order, where there is nothing to compute a remainder
    // from; the sentence then stops at the outcome.
    std::optional<qint64> resta;
    if (comanda && !inCorso) resta = _conto.residuo(*comanda).result().totaleCent();
    _registrate << testoTenutaSaldata(tenuta, numero, uscita, resta);
}

// Carries out the step chosen for a replaced document. None means the running attempt or day close
// can go on; a result means the document being issued was dropped and the caller must stop with
// that answer. Any step other than the two tested by name ends in recording the document as
// printed, so only steps meant for a replaced document may be passed.
std::optional<RisultatoRt> StampaFiscale::_passoSostituita(recupero::Passo passo,
                                                           const registro::Voce& voce,
                                                           std::optional<qint64> id,
                                                           std::optional<qint64> numero) {
    using recupero::Passo;
    // The item must still have its document: one whose document was discarded has no id to read
    // here.
    const qint64 sostituita = *voce.documentoId;
    // Nothing is added to `_registrate` in this case, as no document was settled as printed or
    // not.
    if (passo == Passo::riprendi) {
        _conto.lasciaSostituita(sostituita, id).waitForFinished();
        return std::nullopt;
    }
    // Read before the act: a document that gives way is gone after it.
    const DocumentoVista fattura = _conto.caricaDocumento(sostituita).result();
    if (passo == Passo::lasciaSostituita) {
        _conto.lasciaSostituita(sostituita, std::nullopt).waitForFinished();
        // No number is passed even if the caller had one: this document did not come out, so there
        // is none to name.
        _diciTenuta(fattura, std::nullopt, false, id);
        return std::nullopt;
    }
    // The day close, or another bill's attempt: recorded, and named once to
    // the cashier, who would otherwise issue that bill again. Where the
    // document issued now is of its order it was computed without it: it is
    // dropped, and the bill made again from what is left.
    const bool scartato = _conto.registraSostituita(sostituita, numero, voce.z, id).result();
    // False means the document issued now was not dropped: the kept one is recorded beside it and
    // the attempt continues.
    if (!scartato) {
        _diciTenuta(fattura, numero, true, id);
        return std::nullopt;
    }
    const bool unaFattura = fattura.documento.tipo == kFattura;
    // Made again only for what is left: with nothing left, nothing to make.
    const bool resta = !fattura.documento.comandaId ||
                       _conto.residuo(*fattura.documento.comandaId).result().totaleCent() > 0;
    // The number and closure returned are those of the earlier document found printed, not of the
    // one just dropped, which has none.
    RisultatoRt r{EsitoRt::errore,
                  QStringLiteral("Sulla stampante fiscale è già ") +
                      (unaFattura ? QStringLiteral("uscita ") : QStringLiteral("uscito ")) +
                      ilDocumento(fattura, numero, false) +
                      (unaFattura ? QStringLiteral(", da un tentativo precedente di questo conto: "
                                                   "l'ho registrata come è stata stampata. ")
                                  : QStringLiteral(", da un tentativo precedente di questo conto: "
                                                   "l'ho registrato come è stato stampato. ")) +
                      (resta ? QStringLiteral("Questo documento non è stato emesso: rifai il "
                                              "conto per quello che resta da pagare.")
                             : QStringLiteral("Questo documento non è stato emesso: il conto è "
                                              "già tutto pagato.")),
                  numero, voce.z};
    // Set even when nothing is left to pay; only the text tells the two cases apart.
    r.daRifare = true;
    return r;
}

// Needs at least one document in `gia.stanno`, since the last name is taken off the list without a
// check; _nonDovuto returns before calling it when there is none.
QString StampaFiscale::testoNonDovuto(const ContoRepo::GiaPagato& gia) {
    QStringList nomi;
    for (const Documento& d : gia.stanno) {
        QString nome = ilDocumento(DocumentoVista{.documento = d}, d.rtNumeroDoc, true);
        // Swaps the article for its form with "da": "la fattura n. 10" becomes "dalla fattura n.
        // 10". It relies on ilDocumento starting with a two-letter article and a space.
        nome.replace(0, 3,
                     d.tipo == kFattura ? QStringLiteral("dalla ") : QStringLiteral("dallo "));
        if (documentoTenuto(d)) nome += QStringLiteral(" (in verifica sulla stampante fiscale)");
        nomi << nome;
    }
    // The last name is set apart to be joined by "e": three names give "A, B e C", a single one
    // stands alone.
    QString elenco = nomi.takeLast();
    if (!nomi.isEmpty()) elenco = nomi.join(QStringLiteral(", ")) + QStringLiteral(" e ") + elenco;
    const QString conto = gia.tavolo ? QStringLiteral("del tavolo ") + *gia.tavolo
                                     : QStringLiteral("al banco");
    // Less than one cent also covers a negative remainder, when more was paid than the bill now
    // comes to.
    if (gia.restaCent < 1)
        return QStringLiteral("Questo documento non è stato emesso: il conto %1 è già tutto "
                              "pagato %2.")
            .arg(conto, elenco);
    // The texts are passed in one call, so a "%1" inside a customer or table name is left as it
    // is; chained calls would replace it.
    return QStringLiteral("Questo documento non è stato emesso: supera quello che resta da "
                          "pagare del conto %1, %2 €; il resto è già pagato %3. Rifai il conto "
                          "per quello che resta da pagare.")
        .arg(conto, euro(gia.restaCent), elenco);
}

// Warns about documents still being checked before their bill is issued. An empty list gives an
// empty text, which means there is nothing to warn about.
QString testoInVerifica(const QList<Documento>& tenuti) {
    if (tenuti.isEmpty()) return {};
    QStringList nomi;
    // Stays true only if all are invoices. One receipt among them turns the words masculine, as
    // Italian does for mixed groups: an invoice and a receipt give "usciti" and "li".
    bool fatture = true;
    for (const Documento& d : tenuti) {
        nomi << ilDocumento(DocumentoVista{.documento = d}, std::nullopt, true);
        fatture = fatture && d.tipo == kFattura;
    }
    QString elenco = nomi.takeLast();
    if (!nomi.isEmpty()) elenco = nomi.join(QStringLiteral(", ")) + QStringLiteral(" e ") + elenco;
    const bool uno = tenuti.size() == 1;
    // The words agree with what they name: one or more, invoices or not.
    const QString uscito = uno ? (fatture ? QStringLiteral("uscita") : QStringLiteral("uscito"))
                               : (fatture ? QStringLiteral("uscite") : QStringLiteral("usciti"));
    const QString lo = uno ? (fatture ? QStringLiteral("la") : QStringLiteral("lo"))
                           : (fatture ? QStringLiteral("le") : QStringLiteral("li"));
    const QString e = uno ? QStringLiteral("è") : QStringLiteral("sono");
    const QString puo = uno ? QStringLiteral("può") : QStringLiteral("possono");
    elenco[0] = elenco[0].toUpper();
    // The markers are numbered by argument, not by place in the sentence: %2, %3 and %4 come back
    // in the second part, so changing the order of the arguments changes both.
    return QStringLiteral(
               "%1 %2 in verifica sulla stampante fiscale: %5 essere già %3. "
               "Emettendo il conto %4 verifico prima: se %2 %3 %4 registro, "
               "altrimenti emetto quello che resta da pagare.")
        .arg(elenco, e, uscito, lo, puo);
}

// Stops a document whose bill other documents already cover, wholly or in part. None means no such
// document was found and the issue can go on; otherwise the same text is stored on the document
// and returned to the caller.
std::optional<RisultatoRt> StampaFiscale::_nonDovuto(qint64 id) {
    const ContoRepo::GiaPagato gia = _conto.giaPagatoDa(id).result();
    if (gia.stanno.isEmpty()) return std::nullopt;
    const QString testo = testoNonDovuto(gia);
    _segnaErrore(id, testo);
    RisultatoRt r{EsitoRt::errore, testo, {}, {}};
    r.daRifare = true;
    return r;
}

// Asks the cashier whether a replaced document came out. It settles nothing itself: the kept
// document stays as it is until an answer comes back. With an id the question belongs to a sale,
// without one to the day close. The item must have its document.
RisultatoRt StampaFiscale::_chiediSostituita(const registro::Voce& voce, std::optional<qint64> id,
                                             bool daAnnullare) {
    const DocumentoVista fattura = _conto.caricaDocumento(*voce.documentoId).result();
    const bool unaFattura = fattura.documento.tipo == kFattura;
    // The day close names the bill it is of: the cashier meets it there
    // with no bill in hand.
    const QString diChi =
        id ? QStringLiteral("di questo conto")
           : (fattura.tavoloNome ? QStringLiteral("del conto del tavolo ") + *fattura.tavoloNome
                                 : QStringLiteral("di un conto al banco"));
    // `daAnnullare` matters only for a receipt at the day close: a sale says just that its
    // document was not printed, and an invoice is recorded if it came out, whatever the flag.
    const QString poi =
        id ? QStringLiteral("Questo documento non è stato stampato.")
           : (unaFattura ? QStringLiteral("Se è uscita la registro ed entra in questa chiusura, "
                                          "se non è uscita la scarto; poi faccio la chiusura.")
              : daAnnullare
                  ? QStringLiteral("Il conto ora è diverso: se è uscito lo annullo, se non "
                                   "è uscito lo scarto; poi faccio la chiusura.")
                  : QStringLiteral("Se è uscito lo registro ed entra in questa chiusura, "
                                   "se non è uscito lo scarto; poi faccio la chiusura."));
    const QString testo =
        QStringLiteral("Un tentativo precedente ") + diChi +
        QStringLiteral(" ha mandato alla stampante fiscale ") +
        ilDocumento(fattura, std::nullopt, true) +
        (unaFattura ? QStringLiteral(", e i contatori della stampante non possono più dire se è "
                                     "uscita: guardala sul giornale della stampante. ")
                    : QStringLiteral(", e i contatori della stampante non possono più dire se è "
                                     "uscito: guardalo sul giornale della stampante. ")) +
        poi;
    // The day close has no document of its own on which to store the text.
    if (id) _segnaErrore(*id, testo);
    RisultatoRt r{EsitoRt::incerto, testo, {}, {}, DubbioRt::fatturaSostituita};
    // The doubt has the same value for invoices and receipts, so this flag is what tells them
    // apart.
    r.scontrinoSostituito = !unaFattura;
    r.zIncompleto = voce.z;
    // Ties the answer to this one item. While its closure or number is unknown, the key is the
    // closing's journal row: row 42 gives "R42".
    r.chiaveIncompleto = registro::chiaveVoce(voce);
    return r;
}

// The question for a document that was not replaced. Here "no" leaves it still to be issued, where
// _chiediSostituita would discard it, so the two texts can't be exchanged. The text is only
// returned, not stored on the document as an error.
RisultatoRt StampaFiscale::_chiediSenzaRisposta(const registro::Voce& voce) {
    const DocumentoVista documento = _conto.caricaDocumento(*voce.documentoId).result();
    const bool fattura = documento.documento.tipo == kFattura;
    const QString diChi = documento.tavoloNome
                              ? QStringLiteral("del conto del tavolo ") + *documento.tavoloNome
                              : QStringLiteral("di un conto al banco");
    const QString testo =
        QStringLiteral("Un tentativo precedente ") + diChi +
        QStringLiteral(" ha mandato alla stampante fiscale ") +
        ilDocumento(documento, std::nullopt, true) +
        (fattura ? QStringLiteral(", e i contatori della stampante non possono più dire se "
                                  "è uscita: guardala sul giornale della "
                                  "stampante. Se è uscita la registro come emessa, se non è "
                                  "uscita resta da emettere; poi faccio la chiusura.")
                 : QStringLiteral(", e i contatori della stampante non possono più dire se "
                                  "è uscito: guardalo sul giornale della "
                                  "stampante. Se è uscito lo registro come emesso, se non è "
                                  "uscito resta da emettere; poi faccio la chiusura."));
    // Its "No" is journalled by the item's key, and settles it.
    RisultatoRt r{EsitoRt::incerto, testo, {}, {},
                  fattura ? DubbioRt::fattura : DubbioRt::scontrino};
    r.chiaveIncompleto = registro::chiaveVoce(voce);
    // The day close has no document in hand, so the result itself carries the one the answer is
    // about.
    r.documentoIncerto = voce.documentoId;
    return r;
}

}  // namespace tavolex
