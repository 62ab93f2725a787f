#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "util/sconto.h"

namespace tavolex {

// One fiscal line handed to the command builders; the amount is always above 0.
struct FiscalRiga {
    QString descrizione;
    double quantita = 1;
    qint64 importo = 0;
    int reparto = 1;
};

// One payment: the amount tendered (change included) and the payment code
// (1 cash, 3 electronic or meal ticket, 51 not collected).
struct FiscalPagamento {
    QString descrizione;
    qint64 importo = 0;
    int tipo = 1;
};

// The invoice customer.
struct ClienteFattura {
    QString ragioneSociale;
    std::optional<QString> indirizzo;
    std::optional<QString> citta;
    QString nazione = QStringLiteral("IT");
    std::optional<QString> provincia;
    std::optional<QString> cap;
    std::optional<QString> codiceFiscale;
    std::optional<QString> partitaIva;
    std::optional<QString> codiceSdi;
    std::optional<QString> pec;
};

// What a receipt is made of, for either printer.
struct ScontrinoFiscale {
    int coperti = 0;
    qint64 copertoCent = 0;
    int copertoReparto = 1;
    QStringList piede;
    std::vector<FiscalPagamento> pagamenti;
    std::vector<FiscalRiga> righe;
    // The discount lines, one per department (a department below 1 is sent as 1).
    QList<ImportoReparto> sconti;
};

}  // namespace tavolex
