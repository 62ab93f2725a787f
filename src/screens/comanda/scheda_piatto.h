#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "data/listino_repo.h"

class QWidget;

// The dish card and the option chooser of the order page.
namespace tavolex::ui {

class Navigatore;

// Reads the product once and, while `contesto` is still shown, opens the
// dish card: a bottom sheet with its allergens and ingredients. Completes
// when the sheet has closed, at once when nothing was opened (the screen
// went meanwhile, or the read failed: logged).
QFuture<void> mostraInfoPiatto(QWidget* contesto, Navigatore& navigatore, ListinoRepo& listino,
                               qint64 prodottoId);

// An option chip's label: the description, and " +" and the supplement when
// it is not 0 ("Media +1,50").
QString etichettaOpzione(const OpzioneScelta& opzione);

// The option each choice starts with: the last of its options whose id is
// among `iniziali`; none for a choice with no such option.
QHash<qint64, OpzioneScelta> opzioniIniziali(const QList<SceltaCompleta>& scelte,
                                             const QList<qint64>& iniziali);

// Asks one option for each choice, in their order. With one choice and no
// initial options the first tap answers; otherwise "Aggiungi" (or "Salva"
// when initial options were given) answers once every choice has one.
// "Annulla", a tap outside and Escape answer none.
QFuture<std::optional<QList<OpzioneScelta>>> chiediOpzioni(Navigatore& navigatore,
                                                           const QString& titolo,
                                                           const QList<SceltaCompleta>& scelte,
                                                           const QList<qint64>& iniziali = {});

}  // namespace tavolex::ui
