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

// "la chiusura n. 42 dai suoi tasti", "le chiusure n. 42 e 43"; empty when
// none has a number. Made at the keys when each of them was.
QString chiusureNonRegistrate(const QList<ChiusuraPersa>& perse) {
    QStringList numeri;
    bool aiTasti = true;
    for (const ChiusuraPersa& p : perse) {
        if (!p.numeroZ) continue;
        numeri << QString::number(*p.numeroZ);
        aiTasti = aiTasti && p.aiTasti();
    }
    if (numeri.isEmpty()) return {};
    const QString ultimo = numeri.takeLast();
    const QString elenco =
        numeri.isEmpty() ? ultimo : numeri.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultimo;
    return (numeri.isEmpty() ? QStringLiteral("la chiusura n. ") : QStringLiteral("le chiusure n. ")) +
           elenco + (aiTasti ? QStringLiteral(" dai suoi tasti") : QString());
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
    if (!totali) return std::nullopt;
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

QStringList avvisiChiusura(const StatoChiusura& stato, const std::optional<TotaliRt>& totali,
                           const SospesiRt& sospesi, const QList<ChiusuraPersa>& perse) {
    QStringList avvisi;
    // Not only the printer leaves a document unissued (one over the amount
    // limit never reaches it): the warning names no cause.
    if (stato.nonEmessi > 0)
        avvisi << conteggio(stato.nonEmessi,
                            QStringLiteral("documento non emesso non entra nella chiusura."),
                            QStringLiteral("documenti non emessi non entrano nella chiusura."));
    // What the close settles first changes what it takes: said before it. A
    // receipt proven out that its bill no longer sells is voided, not taken.
    if (sospesi.documenti > 0)
        avvisi
            << QStringLiteral("Prima della chiusura controllo sulla stampante ") +
                   conteggio(sospesi.documenti, QStringLiteral("documento rimasto in sospeso"),
                             QStringLiteral("documenti rimasti in sospeso")) +
                   (sospesi.documenti == 1
                        ? QStringLiteral(
                              ": se è uscito lo registro ed entra in questa chiusura, o lo annullo "
                              "se il suo conto ora è diverso.")
                        : QStringLiteral(
                              ": quelli usciti li registro ed entrano in questa chiusura, o li "
                              "annullo se il loro conto ora è diverso."));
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
    if (totali && !coincidono(stato, totali)) {
        QString diverso = QStringLiteral("Il totale della stampante (") + euro(totali->totaleCent) +
                          QStringLiteral(" €) è diverso da quello di TAVOLEX Zelto (") +
                          euro(stato.totaleCent) + QStringLiteral(" €)");
        // Those documents go into the record of the Z they fell in, made first.
        const QString perche = chiusureNonRegistrate(perse);
        if (!perche.isEmpty())
            diverso += QStringLiteral(": la stampante ha fatto ") + perche +
                       (perche.startsWith(QStringLiteral("le "))
                            ? QStringLiteral(" e conta solo da lì; prima di questa chiusura le "
                                             "registro, ognuna con i suoi documenti")
                            : QStringLiteral(" e conta solo da lì; prima di questa chiusura la "
                                             "registro con i suoi documenti"));
        if (sospesi.daAnnullare > 0)
            diverso += (perche.isEmpty() ? QStringLiteral(": ") : QStringLiteral("; ")) + annullo +
                       QStringLiteral(
                           ", e registro il totale che la stampante dà subito prima della "
                           "chiusura");
        // The printer counts a document left in suspense that came out; the
        // program only once it is proven.
        if (sospesi.documenti > 0)
            diverso += (sospesi.daAnnullare > 0 || !perche.isEmpty()
                            ? QStringLiteral("; la stampante conta ")
                                                : QStringLiteral(": la stampante conta ")) +
                       (sospesi.documenti == 1
                            ? QStringLiteral("anche il documento rimasto in sospeso, se è uscito")
                            : QStringLiteral("anche i documenti rimasti in sospeso usciti"));
        avvisi << diverso + QLatin1Char('.');
    } else if (sospesi.daAnnullare > 0) {
        QString frase = annullo + QLatin1Char('.');
        frase[0] = frase[0].toUpper();
        avvisi << frase;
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
