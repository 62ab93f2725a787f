#pragma once

#include <QStringList>

// What a list of fiscal-printer commands sells, for both makes: its sale and
// discount lines, its payments and the invoice's customer, in order. Not its
// footer (the program's own document number, the table, the gifts), nor the
// readings, openings and closings around it: two lists sell the same when
// these are equal, whatever number the program gave each document.
namespace tavolex::vendita {

QStringList di(const QStringList& comandi);

bool stessa(const QStringList& a, const QStringList& b);

}  // namespace tavolex::vendita
