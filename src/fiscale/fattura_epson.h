#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "fiscale/fiscal_records.h"

namespace tavolex {

// The customer lines and the invoice counter of an Epson invoice.
class FatturaEpson {
public:
    static QStringList righeCliente(const ClienteFattura& cliente);
    static std::optional<int> numeroDaParametri(const QString& risposta);
    static QString _testo(const QString& testo);
};

}  // namespace tavolex
