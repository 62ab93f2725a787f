#pragma once

#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "data/import_listino.h"

class QWidget;

namespace tavolex::ui {

class Navigatore;
class Pendenti;

// Answers the path of the file the user chose, none when they chose none.
using ScegliFile = std::function<QFuture<std::optional<QString>>()>;

// What the import from a sheet works with.
struct ServiziImport {
    // Reads, checks and applies the sheet; held until its last job ends.
    std::shared_ptr<ImportListino> import;
    Navigatore& navigatore;
    // Holds the import once confirmed, so it ends even if the page closes.
    Pendenti& pendenti;
    ScegliFile scegliFile;
};

// Loads a price list from a CSV or XLSX file: the file chosen, read and
// previewed off the UI thread, the preview shown, and on "Importa" the
// import applied in one transaction with its result in the snack bar. Stops
// quietly whenever the calling page is no longer shown, but an import once
// confirmed runs to its end. Completes when the flow has ended.
QFuture<void> importaDaFoglio(QWidget* contesto, ServiziImport servizi);

// The preview: answers true for "Importa", false for "Annulla", none when
// dismissed.
QFuture<std::optional<bool>> apriAnteprimaImport(Navigatore& navigatore,
                                                 const AnteprimaImport& anteprima,
                                                 const QString& nomeFile);

namespace listino {

// "Importati N prodotti nuovi e M aggiornati", then the new categories and
// the wine stock levels written, each only when there are some.
QString testoEsito(const EsitoImport& esito);
// The message for a file that could not be read, with its name only.
QString nonLeggibile(const QString& percorso);
// What reading the file failed with, as told: a file too large names the
// limit, any other failure gives `nonLeggibile`.
QString nonLetto(const QString& percorso, const Errore& errore);

}  // namespace listino

}  // namespace tavolex::ui
