#include "screens/analisi/regole_chiusura.h"

#include <QDateTime>

#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::ui::analisi_screen {

bool coincidonoDiretti(const StatoChiusura& stato, const std::optional<TotaliRt>& totali) {
    return totali && totali->totaleCent == stato.totaleCent;
}

bool coincidonoConAnnulli(const StatoChiusura& stato, const std::optional<TotaliRt>& totali) {
    return totali && !coincidonoDiretti(stato, totali) && stato.annulliCent > 0 &&
           stato.totaleCent + stato.annulliCent == totali->totaleCent;
}

bool coincidono(const StatoChiusura& stato, const std::optional<TotaliRt>& totali) {
    return coincidonoDiretti(stato, totali) || coincidonoConAnnulli(stato, totali);
}

namespace {

// "42", "42 e 43", "42, 43 e 44".
QString elencoNumeri(QStringList numeri) {
    const QString ultimo = numeri.takeLast();
    return numeri.isEmpty() ? ultimo
                            : numeri.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultimo;
}

// "la chiusura n. 42 dai suoi tasti", "le chiusure n. 42 e 43"; empty when
// none has a number. Only those the counters prove: one only the cashier can
// tell is asked about, never asserted. Made at the keys when each of them was.
QString chiusureNonRegistrate(const QList<ChiusuraPersa>& perse) {
    QStringList numeri;
    bool aiTasti = true;
    for (const ChiusuraPersa& p : perse) {
        if (!p.numeroZ || !p.provata) continue;
        numeri << QString::number(*p.numeroZ);
        aiTasti = aiTasti && p.aiTasti();
    }
    if (numeri.isEmpty()) return {};
    return (numeri.size() == 1 ? QStringLiteral("la chiusura n. ")
                               : QStringLiteral("le chiusure n. ")) +
           elencoNumeri(numeri) + (aiTasti ? QStringLiteral(" dai suoi tasti") : QString());
}

// The Zs sent that nothing proves made: "la chiusura n. 43 è stata inviata
// alla stampante ma nessun contatore prova che sia stata fatta: prima di
// questa chiusura te lo chiedo"; empty for none.
QString chiusureDaChiedere(const QList<ChiusuraPersa>& perse) {
    QStringList numeri;
    qsizetype senzaNumero = 0;
    for (const ChiusuraPersa& p : perse) {
        if (p.provata) continue;
        if (p.numeroZ)
            numeri << QString::number(*p.numeroZ);
        else
            ++senzaNumero;
    }
    if (numeri.isEmpty() && senzaNumero == 0) return {};
    const bool una = numeri.size() + senzaNumero == 1;
    QString quali;
    if (numeri.isEmpty())
        quali =
            una ? QStringLiteral("una chiusura precedente") : QStringLiteral("chiusure precedenti");
    else
        quali = (numeri.size() == 1 ? QStringLiteral("la chiusura n. ")
                                    : QStringLiteral("le chiusure n. ")) +
                elencoNumeri(numeri);
    return una ? quali + QStringLiteral(
                             " è stata inviata alla stampante ma nessun contatore prova che sia "
                             "stata fatta: prima di questa chiusura te lo chiedo")
               : quali + QStringLiteral(
                             " sono state inviate alla stampante ma nessun contatore prova che "
                             "siano state fatte: prima di questa chiusura te lo chiedo");
}

// Where the documents the close records go: "in questa chiusura", "nella
// chiusura n. 42", or either.
QString doveEntrano(const SospesiRt& sospesi, bool uno) {
    QStringList numeri;
    for (const qint64 z : sospesi.chiusurePrecedenti) numeri << QString::number(z);
    if (numeri.isEmpty()) return QStringLiteral("in questa chiusura");
    const QString precedenti = (numeri.size() == 1 ? QStringLiteral("nella chiusura n. ")
                                                   : QStringLiteral("nelle chiusure n. ")) +
                               elencoNumeri(numeri);
    if (sospesi.contati == 0) return precedenti;
    return (uno ? QStringLiteral("nella chiusura in cui è uscito (questa o ")
                : QStringLiteral("nella chiusura in cui è uscito ognuno (questa o ")) +
           (numeri.size() == 1 ? QStringLiteral("la n. ") : QStringLiteral("le n. ")) +
           elencoNumeri(numeri) + QLatin1Char(')');
}

}  // namespace

std::optional<RigaStato> rigaStato(const StatoChiusura& stato,
                                   const std::optional<TotaliRt>& totali,
                                   const QList<ChiusuraPersa>& perse) {
    using T = RigaStato::Tipo;
    if (stato.nonEmessi >= 1)
        return RigaStato{T::nonEmessi,
                         conteggio(stato.nonEmessi, QStringLiteral("documento non emesso"),
                                   QStringLiteral("documenti non emessi"))};
    // A Z made that no record holds, shown by the closure counter, whether
    // the printer gives no totals (the Epson) or they match what this close
    // takes (the Z's own record takes its documents first).
    const QString fatte = chiusureNonRegistrate(perse);
    const auto perseFatte = [&] {
        return RigaStato{T::chiusurePerse, QStringLiteral("La stampante ha fatto ") + fatte +
                                               QStringLiteral(", non ancora registrata")};
    };
    if (!totali) {
        if (fatte.isEmpty()) return std::nullopt;
        return perseFatte();
    }
    if (coincidono(stato, totali) && !fatte.isEmpty()) return perseFatte();
    if (!coincidono(stato, totali)) {
        // The printer counts from its last Z, which no record holds yet.
        const QString perche = chiusureNonRegistrate(perse);
        return RigaStato{T::diversi,
                         perche.isEmpty()
                             ? QStringLiteral("I totali non coincidono")
                             : QStringLiteral("I totali non coincidono: la stampante ha fatto ") +
                                   perche + QStringLiteral(" e conta solo da lì")};
    }
    if (coincidonoConAnnulli(stato, totali))
        return RigaStato{T::conAnnulli,
                         QStringLiteral("I totali coincidono: la stampante conta anche gli "
                                        "scontrini annullati (") +
                             euro(stato.annulliCent) + QStringLiteral(" €)")};
    return RigaStato{T::coincidono,
                     QStringLiteral("I totali coincidono · 0 documenti da stampare")};
}

std::optional<QString> rigaContiAperti(const StatoChiusura& stato) {
    if (stato.contiAperti < 1) return std::nullopt;
    return conteggio(stato.contiAperti, QStringLiteral("conto ancora aperto"),
                     QStringLiteral("conti ancora aperti"));
}

namespace {

// ", la fattura di Rossi Srl del tavolo 7 (38,00 €) e …": the documents a
// count is of, where they are known.
QString quali(const QStringList& nomi) {
    if (nomi.isEmpty()) return {};
    QStringList primi = nomi;
    const QString ultimo = primi.takeLast();
    return QStringLiteral(", ") +
           (primi.isEmpty() ? ultimo
                            : primi.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultimo);
}

// What the close settles on the printer first, said before it.
void avvisiSospesi(QStringList& avvisi, const SospesiRt& sospesi) {
    const qint64 registrati = sospesi.registrati;
    const qint64 controllati = sospesi.documenti;
    if (registrati > 0)
        avvisi << QStringLiteral("Prima della chiusura registro ") +
                      conteggio(registrati, QStringLiteral("documento rimasto in sospeso"),
                                QStringLiteral("documenti rimasti in sospeso")) +
                      quali(sospesi.nomiRegistrati) +
                      (sospesi.nomiRegistrati.isEmpty() ? QString() : QStringLiteral(",")) +
                      (registrati == 1
                           ? QStringLiteral(" che la stampante prova uscito: entra ")
                           : QStringLiteral(" che la stampante prova usciti: entrano ")) +
                      doveEntrano(sospesi, registrati + controllati == 1) + QLatin1Char('.');
    if (controllati > 0) {
        // A receipt proven out that its bill no longer sells is voided; an
        // invoice never is.
        const qint64 scontrini = controllati - sospesi.fatture;
        QString annullo;
        if (scontrini > 0 && controllati == 1)
            annullo = QStringLiteral(", o lo annullo se il suo conto ora è diverso");
        else if (scontrini > 0 && sospesi.fatture == 0)
            annullo = QStringLiteral(", o li annullo se il loro conto ora è diverso");
        else if (scontrini > 0)
            annullo = QStringLiteral(
                ", o annullo lo scontrino il cui conto ora è diverso (una fattura no)");
        avvisi << QStringLiteral("Prima della chiusura controllo sulla stampante ") +
                      conteggio(controllati, QStringLiteral("documento rimasto in sospeso"),
                                QStringLiteral("documenti rimasti in sospeso")) +
                      quali(sospesi.nomiDocumenti) +
                      (controllati == 1 ? QStringLiteral(": se è uscito lo registro ")
                                        : QStringLiteral(": quelli usciti li registro ")) +
                      doveEntrano(sospesi, registrati + controllati == 1) + annullo +
                      // What did not come out is dropped: its bill still owes it.
                      (sospesi.nomiDocumenti.isEmpty() ? QString()
                       : controllati == 1
                           ? QStringLiteral(", altrimenti il suo conto va ancora emesso")
                           : QStringLiteral(", gli altri restano da emettere dai loro conti")) +
                      QLatin1Char('.');
    }
    if (sospesi.fattureDiverse > 0)
        avvisi << (sospesi.fattureDiverse == 1
                       ? QStringLiteral(
                             "Sulla stampante è uscita una fattura di un tentativo precedente con "
                             "importi diversi dal suo conto di ora: una fattura non si annulla, "
                             "e la chiusura si fermerà per farla controllare.")
                       : QStringLiteral(
                             "Sulla stampante sono uscite fatture di tentativi precedenti con "
                             "importi diversi dai loro conti di ora: una fattura non si annulla, "
                             "e la chiusura si fermerà per farle controllare."));
}

}  // namespace

QStringList avvisiChiusura(const StatoChiusura& stato, const std::optional<TotaliRt>& totali,
                           const SospesiRt& sospesi, const QList<ChiusuraPersa>& perse) {
    QStringList avvisi;
    // Not only the printer leaves a document unissued (one over the amount
    // limit never reaches it): the warning names no cause.
    if (stato.nonEmessi > 0)
        avvisi << conteggio(stato.nonEmessi,
                            QStringLiteral("documento non emesso non entra nella chiusura."),
                            QStringLiteral("documenti non emessi non entrano nella chiusura."));
    avvisiSospesi(avvisi, sospesi);
    const QString annullo =
        sospesi.daAnnullare == 1
            ? QStringLiteral(
                  "prima della chiusura annullo io lo scontrino rimasto sulla stampante "
                  "che nessun conto registra")
            : QStringLiteral(
                  "prima della chiusura annullo io gli scontrini rimasti sulla "
                  "stampante che nessun conto registra");
    if (stato.contiAperti > 0)
        avvisi << (stato.contiAperti == 1 ? QStringLiteral("Un conto è ancora aperto.")
                                          : QString::number(stato.contiAperti) +
                                                QStringLiteral(" conti sono ancora aperti."));
    const QString perche = chiusureNonRegistrate(perse);
    // Those documents go into the record of the Z they fell in, made first.
    const QString registro =
        perche.startsWith(QStringLiteral("le "))
            ? QStringLiteral("prima di questa chiusura le registro, ognuna con i suoi documenti")
            : QStringLiteral("prima di questa chiusura la registro con i suoi documenti");
    const QString chiedo = chiusureDaChiedere(perse);
    if (totali && !coincidono(stato, totali)) {
        QString diverso = QStringLiteral("Il totale della stampante (") + euro(totali->totaleCent) +
                          QStringLiteral(" €) è diverso da quello di TAVOLEX Zelto (") +
                          euro(stato.totaleCent) + QStringLiteral(" €)");
        QStringList perche2;
        if (!perche.isEmpty())
            perche2 << QStringLiteral("la stampante ha fatto ") + perche +
                           QStringLiteral(" e conta solo da lì; ") + registro;
        if (!chiedo.isEmpty()) perche2 << chiedo;
        if (sospesi.daAnnullare > 0)
            perche2 << annullo +
                           QStringLiteral(
                               ", e registro il totale che la stampante dà subito prima della "
                               "chiusura");
        // The printer counts a document left in suspense that came out in
        // the closure open now; one of an earlier closure it cannot.
        if (sospesi.contati > 0)
            perche2
                << (sospesi.contati == 1
                        ? QStringLiteral(
                              "la stampante conta anche il documento rimasto in sospeso, se "
                              "è uscito")
                        : QStringLiteral(
                              "la stampante conta anche i documenti rimasti in sospeso usciti"));
        if (!perche2.isEmpty())
            diverso += QStringLiteral(": ") + perche2.join(QStringLiteral("; "));
        avvisi << diverso + QLatin1Char('.');
    } else {
        const auto frase = [&avvisi](QString testo) {
            testo[0] = testo[0].toUpper();
            avvisi << testo + QLatin1Char('.');
        };
        // Totals unread (the Epson gives none) or matching what this close
        // takes: the Zs the counter shows are recorded first all the same.
        if (!perche.isEmpty())
            frase(QStringLiteral("la stampante ha fatto ") + perche + QStringLiteral(": ") +
                  registro);
        if (!chiedo.isEmpty()) frase(chiedo);
        if (sospesi.daAnnullare > 0) frase(annullo);
    }
    if (stato.documenti == 0)
        avvisi << QStringLiteral("Nessun documento da chiudere: la chiusura sarà a zero.");
    return avvisi;
}

QString testoUltimaChiusura(const std::optional<tavolex::Chiusura>& ultima) {
    if (!ultima) return QStringLiteral("Nessuna chiusura registrata");
    QString testo = QStringLiteral("Ultima chiusura");
    if (ultima->rtNumeroZ) testo += QStringLiteral(" n. ") + QString::number(*ultima->rtNumeroZ);
    // Day and month are characters 8–9 and 5–6 of the stored stamp.
    const QString& il = ultima->eseguitaIl;
    testo += QStringLiteral(" · ") + il.mid(8, 2) + QLatin1Char('/') + il.mid(5, 2) +
             QLatin1Char(' ') + oraDa(il);
    return testo;
}

QString testoDocumenti(const StatoChiusura& stato) {
    QString testo = QString::number(stato.documenti);
    if (stato.fatture >= 1)
        testo += QStringLiteral(" (") +
                 conteggio(stato.fatture, QStringLiteral("fattura"), QStringLiteral("fatture")) +
                 QLatin1Char(')');
    return testo;
}

}  // namespace tavolex::ui::analisi_screen
