#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "fiscale/fiscal_records.h"

namespace tavolex {

// The customer fields and the number of a Custom invoice.
class FatturaRt {
public:
    // One "7100" field per value present and not blank, in field-code order.
    static QStringList datiCliente(const ClienteFattura& cliente);
    static QString _campo(const QString& codice, const QString& testo, int massimo);
    // The digits that end the reply (blanks after them allowed); none otherwise.
    static std::optional<int> numeroDaRisposta(const QString& risposta);
};

}  // namespace tavolex
