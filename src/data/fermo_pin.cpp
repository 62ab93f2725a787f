#include "data/fermo_pin.h"

#include <utility>

namespace tavolex {

FermoPin::FermoPin(std::shared_ptr<Clock> clock) : _clock(std::move(clock)) {}

int FermoPin::secondiFermo() const {
    if (!_fermoFino) return 0;
    const qint64 microsecondi = _clock->now().msecsTo(*_fermoFino) * 1000;
    // Integer division truncates toward zero, so the last second after the
    // deadline still reads 1.
    const qint64 secondi = microsecondi / 1000000 + 1;
    return secondi > 0 ? static_cast<int>(secondi) : 0;
}

void FermoPin::sbagliato() {
    if (secondiFermo() > 0) return;
    if (++_tentativi < tentativiMassimi) return;
    _tentativi = 0;
    _fermoFino = _clock->now().addSecs(secondiDiFermo);
}

void FermoPin::riuscito() {
    _tentativi = 0;
    _fermoFino.reset();
}

}  // namespace tavolex
