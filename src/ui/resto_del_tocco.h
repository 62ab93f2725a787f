#pragma once

class QWidget;

namespace tavolex::ui {

// A tap that closes a dialog or a sheet ends there. The rest of its gesture
// (the release, when the card went while the finger was still down) and the
// second tap of a double tap (a press within the platform's double-click
// interval and a finger's reach of it, kScartoDoppioTocco, with everything up
// to its release) are taken before they reach the layer the card lay over:
// the product under a closing card's "Salva" does not open, and no field
// there takes the focus. A later tap, one further off, or one in another
// layer (the lock cover), goes through as usual.

// Starts watching the application's taps; the navigator calls it, so every
// dialog or sheet it opens is covered.
void osservaTocchi();
// `voce`, a dialog or sheet of the layer `strato`, is leaving: when the last
// tap went to it, the rest of that tap's gesture is taken.
void chiusaConTocco(const QWidget* voce, QWidget* strato);

}  // namespace tavolex::ui
