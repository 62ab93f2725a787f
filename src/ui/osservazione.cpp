/*
 * Stores the outcome of each emission before signalling it, so directly connected slots read the
 * new state.
 */
#include "ui/osservazione.h"

namespace tavolex::ui {

void OsservazioneBase::segnaValore() {
    _pronta = true;
    _errore.reset();
    Q_EMIT arrivata();
}

void OsservazioneBase::segnaErrore(const Errore& errore) {
    _pronta = false;
    _errore = errore;
    Q_EMIT fallita();
}

}  // namespace tavolex::ui
