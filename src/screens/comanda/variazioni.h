#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/zelto_repo.h"
#include "ui/osservazione.h"

class QLabel;

namespace tavolex::ui {

class Chip;
class LayoutFlusso;

// A variation chip's label: the description, and " " + the price (no sign)
// when it is not 0.
QString etichettaVariazione(const Variazione& variazione);

// The tablet catalogue's free variations for the selected row: one chip per
// active variation (applied when a child of the row has exactly its
// description), then the muted "Nota libera…". Without a selected row every
// chip is disabled and faded. A tap adds or removes the variation on the row
// (a refusal is shown in the snack bar); "Nota libera…" edits the row's note.
class PannelloVariazioni : public QWidget {
    Q_OBJECT

public:
    PannelloVariazioni(ZeltoRepo& repo, std::function<void(const RigaComanda&)> nota,
                       QWidget* parent = nullptr);

    void imposta(const std::optional<RigaVista>& riga);

    QString titolo() const;
    // The variations' chips in order, "Nota libera…" last.
    QList<Chip*> chips() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ricostruisci();
    void aggiorna();
    bool applicata(const Variazione& variazione) const;

    ZeltoRepo& _repo;
    std::function<void(const RigaComanda&)> _nota;
    Osservazione<QList<Variazione>>* _variazioni;
    std::optional<RigaVista> _riga;
    QList<Variazione> _elenco;
    QLabel* _titolo;
    LayoutFlusso* _flusso;
    QList<Chip*> _chips;
    Chip* _notaLibera;
};

}  // namespace tavolex::ui
