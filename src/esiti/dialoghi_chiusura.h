#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavolex::ui {
class Navigatore;
}  // namespace tavolex::ui

// The dialogs of the day close, each opened in a navigator and answering a
// future; the texts are the callers'.
namespace tavolex::esiti {

// "Chiusura giornaliera": the figures in large type, the line on the Z report
// and one line per warning; "Annulla" false, "Esegui chiusura Z" true,
// dismissing it false.
QFuture<bool> confermaChiusura(ui::Navigatore& navigatore, const QString& cifre,
                               const QStringList& avvisi);

// A title, a text and "OK"; answered when it closes.
QFuture<void> avvisa(ui::Navigatore& navigatore, const QString& titolo, const QString& testo);

// "Chiusura non registrata": the text, "OK" false and "Riprova" true;
// dismissing it false.
QFuture<bool> chiediRiprova(ui::Navigatore& navigatore, const QString& testo);

}  // namespace tavolex::esiti
