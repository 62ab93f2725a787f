#pragma once

#include <QString>

#include "fiscale/custom_rt_client.h"
#include "fiscale/uscito_smentito.h"

// The messages and journal rules that the fiscal service's operations share
// between the two makes. Internal to the service.
namespace tavolex::testi_rt {

inline const QString kImpostaIndirizzo =
    QStringLiteral("Imposta l'indirizzo della stampante fiscale nelle Impostazioni.");

// What the user is asked to do when only the paper tells, by the kind: in
// the words of the answer the question offers.
inline QString seEUscito(bool fattura) {
    return fattura ? QStringLiteral("se la fattura è uscita rispondi «Sì, è uscita»")
                   : QStringLiteral("se lo scontrino è uscito rispondi «Sì, è uscito»");
}
inline QString guardaLaStampante(bool fattura) {
    return QStringLiteral("Guarda la stampante: ") + seEUscito(fattura) +
           QStringLiteral(", altrimenti riprova.");
}
inline QString interrottaStampa(bool fattura) {
    return QStringLiteral(
               "La comunicazione con la stampante fiscale si è interrotta durante la stampa. ") +
           guardaLaStampante(fattura);
}
// A closing whose count the printer did not give when read: no link broke.
inline QString conteggioIlleggibile(bool fattura) {
    return QStringLiteral(
               "La stampante fiscale non ha dato il conteggio che dice se il documento si è "
               "chiuso. ") +
           guardaLaStampante(fattura);
}

// The counter a document's closing moves, unread before its list, with no
// earlier reading to stand in: nothing of it was sent.
inline QString contatoreNonDato(const QString& contatore, const QString& comando,
                                const QString& risposta, const QString& nonFatto) {
    return QStringLiteral("La stampante fiscale non ha dato il contatore ") + contatore +
           QStringLiteral(" (") + comando + QStringLiteral(" → ") +
           (risposta.trimmed().isEmpty() ? QStringLiteral("nessuna risposta")
                                         : risposta.trimmed()) +
           QStringLiteral("): ") + nonFatto + QStringLiteral(". Riprova tra poco.");
}
inline QString contatoreNonDato(const QString& comando, const QString& risposta) {
    return contatoreNonDato(QStringLiteral("dei documenti"), comando.left(4), risposta,
                            QStringLiteral("il documento non è stato emesso"));
}
// The closure counter, unread before the Z: without it the closure's number
// would come from nowhere, so the Z is not sent.
inline QString chiusureNonDate(const QString& comando, const QString& risposta) {
    return contatoreNonDato(QStringLiteral("delle chiusure"), comando, risposta,
                            QStringLiteral("la chiusura non è stata eseguita"));
}

// The count that would prove a closing, started again by a day close made
// at the printer's own keys since: the printer gave it, but it tells nothing.
inline QString conteggioRiavviato(bool fattura) {
    return QStringLiteral(
               "Dopo il documento è stata fatta una chiusura giornaliera dai tasti della stampante "
               "fiscale, che ha fatto ripartire il conteggio: non dice più se il documento si è "
               "chiuso. ") +
           guardaLaStampante(fattura);
}

// A retry whose reading of the printer's state went unanswered: nothing was sent.
inline const QString kNonRispondeNienteEmesso = QStringLiteral(
    "La stampante fiscale non risponde. Il documento non è stato emesso: riprova tra poco.");

// What the cashier does when a receipt the printer owes cannot be voided
// from here; "L'ho annullato" has the next attempt check it.
inline const QString kAnnullaDallaStampante =
    QStringLiteral("Annullalo dalla stampante, poi tocca «L'ho annullato»");
// This bill's invoice an earlier attempt left on the printer, not what the
// bill sells now: the printer cannot void it.
inline const QString kFatturaDiversa = QStringLiteral(
    "Sulla stampante fiscale è già uscita la fattura di un tentativo precedente di questo conto, "
    "con importi diversi da questo documento: non la stampo di nuovo. Controlla la fattura sulla "
    "stampante.");
// The same met by the day close: recorded, it would hold other amounts than
// the paper, so the Z waits.
inline const QString kFatturaDiversaAllaChiusura = QStringLiteral(
    "Sulla stampante fiscale è uscita la fattura di un tentativo precedente, con importi diversi "
    "dal documento che ora la sostituisce: non posso registrarla così. Controlla la fattura sulla "
    "stampante: la chiusura non è stata eseguita.");

inline const QString kCartaCoperchio = QStringLiteral("Controlla carta e coperchio, poi riprova.");

inline QString nonRisponde(const QString& ip) {
    return QStringLiteral("La stampante fiscale (") + ip +
           QStringLiteral(
               ") non risponde. Controlla che sia accesa e collegata alla rete, poi "
               "riprova.");
}

inline const QString kChiusuraInterrotta = QStringLiteral(
    "La comunicazione con la stampante fiscale si è interrotta durante la chiusura. Guarda la "
    "stampante: se il rapporto di chiusura è uscito registralo come eseguito.");

// A closure whose link held, but whose counter read again was not given.
inline const QString kChiusuraNonLetta = QStringLiteral(
    "La stampante fiscale non ha dato il contatore che dice se la chiusura è stata eseguita. "
    "Guarda la stampante: se il rapporto di chiusura è uscito registralo come eseguito.");
// A closure whose printer did not answer the reach check.
inline QString chiusuraSenzaRisposta(const QString& ip) {
    return QStringLiteral("La stampante fiscale (") + ip + QStringLiteral(") non risponde.");
}

inline const QString kNessunaChiusura =
    QStringLiteral("La stampante fiscale non risponde. Nessuna chiusura eseguita.");

inline QString esitoChiusura(const QString& risposta) {
    return rispostaDiErrore(risposta) ? QStringLiteral("ERRORE") : QStringLiteral("OK");
}

inline const QString kNonTrova = QStringLiteral(
    "La stampante fiscale non trova uno scontrino con questi numeri e questa data. Controlla "
    "sullo scontrino di carta la riga \"DOCUMENTO N.\" (numero della chiusura e dello "
    "scontrino) e la data: per uno scontrino di oggi la chiusura è quella ancora da fare.");

inline QString nessunAnnullo(const QString& ip) {
    return QStringLiteral("La stampante fiscale (") + ip +
           QStringLiteral(") non risponde. Nessun annullo fatto.");
}

// A "Sì, è uscito" the printer's counters disprove: what it shows, said.
inline QString uscitoSmentito(const registro::Smentita& s) {
    const QString mostra = s.aperto ? QStringLiteral("lo scontrino è ancora aperto sulla stampante")
                                    : QStringLiteral(
                                          "dopo questo tentativo la stampante non ha emesso nessun "
                                          "documento nella chiusura %1")
                                          .arg(s.chiusura);
    return QStringLiteral("Lo scontrino non è uscito: ") + mostra +
           QStringLiteral(
               ". Non è registrato come emesso: il documento resta da emettere, "
               "riprova.");
}

}  // namespace tavolex::testi_rt
