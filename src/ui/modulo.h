#pragma once

#include <QLabel>
#include <QString>

// The red line under a card's field or form.
namespace tavolex::ui {

// A red line under a field or a form, with that object name; hidden while empty.
QLabel* rigaErrore(const QString& nome, QWidget* parent = nullptr);
// Shows the message on the line, or hides the line for an empty one.
void mostraRiga(QLabel* riga, const QString& messaggio);

}  // namespace tavolex::ui
