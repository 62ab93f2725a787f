#include "fiscale/recupero_custom.h"

#include "fiscale/custom_rt_client.h"
#include "fiscale/registro_rt.h"
#include "util/numero_cifre.h"

namespace tavolex::recupero {

Stato stato(const QString& risposta1012, const QString& risposta1021) {
    if (rispostaDiErrore(risposta1012)) return Stato::illeggibile;
    const std::optional<qint64> n = numeroDaCifre(risposta1012.trimmed());
    if (!n) return Stato::illeggibile;
    if (*n >= 1 && *n <= 4) return Stato::daPagare;
    if (*n == 5 || *n == 6) return Stato::pagato;
    if (*n == 8) return Stato::bloccato;
    if (*n != 0) return Stato::altro;
    // Whether an invoice is open must be read, not assumed.
    if (risposta1021.trimmed().isEmpty() || rispostaDiErrore(risposta1021))
        return Stato::illeggibile;
    if (risposta1021.trimmed() == QStringLiteral("04")) return Stato::fatturaAperta;
    return Stato::nessuno;
}

Prova prova(std::optional<qint64> prima, std::optional<qint64> dopo) {
    if (!prima || !dopo) return Prova::ignoto;
    if (*dopo == *prima + 1) return Prova::mosso;
    if (*dopo == *prima) return Prova::fermo;
    return Prova::ignoto;
}

Passo decidi(const Lettura& l, const Giornale& g) {
    // This document's whole receipt: once closed it is its print.
    const bool intero = g.suo && !g.fattura;
    if (l.chiusura == ChiusuraProvata::qui) {
        switch (l.prova) {
            case Prova::mosso:
                // A receipt closed: this document's whole one is its print;
                // anything else is the ledger's to void.
                return intero ? Passo::prendi : Passo::registro;
            case Prova::ignoto:
                // Only the paper tells whether this document's whole one
                // closed. Anything else may have been an invoice's body, which
                // "3013" only ends: the state, read again, tells what is open
                // before the ledger settles what closed.
                return intero ? Passo::chiedi : Passo::rileggiStato;
            case Prova::fermo:
                return Passo::rileggi;
        }
    }
    switch (l.stato) {
        case Stato::illeggibile:
            return Passo::fermati;
        case Stato::daPagare:
        case Stato::pagato:
            return l.riletto ? Passo::nonChiuso : Passo::chiudiCorpo;
        case Stato::bloccato:
            return l.riletto ? Passo::nonChiuso : Passo::sblocca;
        case Stato::fatturaAperta:
            // Read again after its closing or its abort: it stays open.
            if (l.abbandonata) return Passo::nonChiuso;
            return g.fattura && g.suo ? Passo::chiudiFattura : Passo::abbandonaFattura;
        case Stato::nessuno:
        case Stato::altro:
            return l.riletto ? Passo::nonChiuso : Passo::registro;
    }
    return Passo::fermati;
}

Passo decidi(const registro::Voce& v, const Contesto& c) {
    using Tipo = registro::Voce::Tipo;
    // A reading now can still prove it: read before deciding anything.
    const bool daLeggere = v.prova == Prova::ignoto && v.leggibile && !c.letto;
    // Standing (or begun to void), and no printed row holds it: voided by
    // its closure and number, the closure read now when it was lost.
    const auto annulla = [&] {
        if (v.z && v.numero) return Passo::annullaVoce;
        return c.letto || !v.numero ? Passo::annullaAMano : Passo::leggiContatori;
    };
    // A receipt proven closed that is no print of its document: a void of it
    // begun, made at the keys, or its document selling otherwise now.
    const bool nonSua = !v.fattura && (v.annulloIniziato || v.annullatoAMano);
    // A body a recovery closed that was its document's whole receipt is
    // that document's closing as much as its own list's.
    const bool diDocumento = v.tipo == Tipo::chiusura || v.intero;
    if (diDocumento && c.sostituita) {
        switch (v.prova) {
            case Prova::mosso:
                // A receipt whose void was begun, or made at the keys, is no
                // print: it waits for its own share's attempt, whose void
                // check settles it.
                // One whose document sells otherwise now is no print of it
                // either: its share's next attempt voids it and prints anew.
                // The day close is the last moment before its Z: there its void
                // is checked, or it is voided, as any receipt no row holds.
                if (nonSua || (!v.fattura && c.tenutaDiversa))
                    return c.chiusuraGiornaliera ? annulla() : Passo::salta;
                // The same sale is this bill's print; anything else is
                // recorded as the document it was.
                return c.stessoConto && c.uguale ? Passo::riprendi : Passo::registraSostituita;
            case Prova::fermo:
                // Another closing of it may still stand: settled first.
                return c.altraChiusura ? Passo::salta : Passo::lasciaSostituita;
            case Prova::ignoto:
                if (daLeggere) return Passo::leggiContatori;
                // The day close is the last moment before its Z: whatever its
                // order, one no counter can prove is asked about there (one
                // whose reading was refused stops the close instead).
                if (c.chiusuraGiornaliera)
                    return v.leggibile ? Passo::salta : Passo::chiediSostituita;
                // Only the paper tells, and this bill's attempt asks it: of
                // this document when it is the same sale, else of the
                // document kept, whose answer records it or lets it go. A
                // "No" proves it not printed; nothing else lets it go.
                // Whichever share of its order meets it asks: left to
                // another share's attempt, it would never be asked at all.
                if (!c.stessaComanda) return Passo::salta;
                if (c.stessoConto && c.uguale) return Passo::riprendi;
                return Passo::chiediSostituita;
        }
    }
    if (v.tipo == Tipo::chiusura && !c.corrente && v.documentoId && c.chiusuraGiornaliera) {
        // After the day close no counter proves it any more: read now, and
        // proven closed on its own sale it is its document's print. A
        // receipt proven closed that is no print of it is voided here (its
        // void checked first); an invoice selling otherwise stops the close.
        // One no counter can prove whose outcome nobody answered is asked
        // about here: past the Z its print would be in no record. Anything
        // else unproven stays its own attempt's to settle.
        if (daLeggere) return Passo::leggiContatori;
        if (v.prova == Prova::ignoto && !v.leggibile && c.senzaRisposta) return Passo::chiedi;
        if (v.prova != Prova::mosso) return Passo::salta;
        if (nonSua || (!v.fattura && !c.propria)) return annulla();
        return c.propria && !v.annullatoAMano ? Passo::registraAltro : Passo::diversa;
    }
    if (v.tipo == Tipo::chiusura && !c.corrente) {
        // Another document's closing is its own attempt's to settle; one
        // whose row was discarded, proven standing, is voided.
        if (v.documentoId || v.fattura) return Passo::salta;
        if (daLeggere) return Passo::leggiContatori;
        // Its document gone and no reading left to prove it: whichever
        // attempt meets it asks whether it stands, to void it.
        if (v.prova == Prova::ignoto && !v.leggibile) return Passo::chiediPrecedente;
        if (v.prova != Prova::mosso) return Passo::salta;
    }
    if (v.tipo == Tipo::chiusura && c.corrente) {
        switch (v.prova) {
            case Prova::mosso:
                // A void of it begun, or made at the keys, may have been
                // made: checked on the printer first, never taken as this
                // bill's print.
                if (c.uguale && !v.annulloIniziato && !v.annullatoAMano) return Passo::prendi;
                if (v.fattura) return Passo::diversa;
                break;
            case Prova::fermo:
                return Passo::salta;
            case Prova::ignoto:
                if (daLeggere) return Passo::leggiContatori;
                // Read and unreadable, or contradicted: only the paper tells.
                // Otherwise the user already said it did not come out. A
                // receipt selling other than the bill now is never its print:
                // asked whether it stands, to void it.
                if (!v.leggibile && !v.incoerente) return Passo::salta;
                return c.uguale || v.fattura ? Passo::chiedi : Passo::chiediPrecedente;
        }
    }
    // A body a recovery closed that was its document's whole receipt,
    // proven numbered: that document's print while it still sells the same
    // (a wrong answer left it unrecorded, or another sale's attempt closed
    // it), never voided for it.
    if (v.tipo == Tipo::parziale && v.intero && v.prova == Prova::mosso && !nonSua) {
        if (c.corrente && c.uguale) return Passo::prendi;
        if (!c.corrente && c.propria) return Passo::registraAltro;
    }
    // Until then it is its own attempt's to settle, or the day close's, as
    // any other document's closing: another sale never voids it.
    if (v.tipo == Tipo::parziale && v.intero && !nonSua && !c.corrente && !c.chiusuraGiornaliera)
        return Passo::salta;
    if (v.tipo == Tipo::parziale && v.prova != Prova::mosso) {
        if (daLeggere) return Passo::leggiContatori;
        // The reading failed now: the next attempt can still read it.
        if (v.leggibile) return Passo::daProvare;
        return Passo::chiediVoce;
    }
    return annulla();
}

}  // namespace tavolex::recupero
