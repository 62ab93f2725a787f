#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The texts and the arithmetic of the fiscal printer's maintenance cards,
// as pure functions. Times are taken by their wall-clock fields (date() and
// time()), never through seconds since the epoch: across a change to or from
// summer time the printer's clock and the device's may name an hour that
// the local zone skips or repeats, and that is exactly when they are set.
namespace tavolex::ui {

// "05/03/2025  09:07": two blanks between the date and the time.
QString testoDataOra(const QDate& data, const QTime& ora);
QString testoDataOra(const QDateTime& quando);

// The printer's time minus the device's, in whole minutes truncated toward zero.
qint64 scartoMinuti(const QDateTime& rt, const QDateTime& dispositivo);
// The red line for a drift; empty when it is under one minute either way.
QString testoScarto(qint64 minuti);

// A local date-time cut to the minute.
QDateTime alMinuto(const QDateTime& quando);

QString testoConfermaDataOra(const QDate& data, const QTime& ora);
QString testoDataOraImpostata(const QDate& data, const QTime& ora);

// "Fuori servizio", "Disattivazione", "Dismissione" for 1 to 3.
QString etichettaTipoEvento(int tipo);
// "Altro" for "00601", "Memoria esaurita" for "00600".
QString etichettaCodiceEvento(const QString& codice);
// The confirmation of the out-of-service notice; the note (already trimmed)
// is quoted only when not empty.
QString testoConfermaFuoriServizio(int tipo, const QString& codice, const QString& nota);
QString testoFuoriServizioInviato(int tipo);

}  // namespace tavolex::ui
