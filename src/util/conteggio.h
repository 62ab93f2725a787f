#pragma once

#include <QString>
#include <QtGlobal>

namespace tavolex {

// Every count the program writes takes its words by one rule: the singular
// after a written "1", the plural after any other number (0, 2, 21, 1,5).
// The words may carry what agrees with them: "documento non emesso".

// The words for a count: `uno` after exactly one, else `piu`.
QString perQuanti(qint64 quanti, const QString& uno, const QString& piu);
// The words for a quantity written as qta() writes it.
QString perQuantita(double quantita, const QString& uno, const QString& piu);

// The count and its words: "1 coperto", "4 coperti", "0 documenti".
QString conteggio(qint64 quanti, const QString& uno, const QString& piu);
// A quantity written as qta() writes it, and its words: "1 calice", "1,5 calici".
QString conteggioQta(double quantita, const QString& uno, const QString& piu);

// Covers, the count written most: "1 coperto", "4 coperti".
QString testoCoperti(qint64 coperti);

}  // namespace tavolex
