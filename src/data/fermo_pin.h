#pragma once

#include <QDateTime>
#include <memory>
#include <optional>

#include "util/clock.h"

namespace tavolex {

// The wrong-PIN count with its one-minute lock-out, shared by the log-in and
// the permission prompt: the fifth wrong PIN in a row refuses every PIN for
// 60 seconds and starts the count again. While it runs the caller must not
// look the PIN up at all (secondiFermo() above 0).
// Thread-safety: UI thread only.
class FermoPin {
public:
    static constexpr int tentativiMassimi = 5;
    static constexpr int secondiDiFermo = 60;

    explicit FermoPin(std::shared_ptr<Clock> clock);

    // Consecutive wrong PINs since the last success or lock-out.
    int tentativi() const { return _tentativi; }
    // Until when PINs are refused; none when no lock-out runs.
    const std::optional<QDateTime>& fermoFino() const { return _fermoFino; }
    // Seconds left as the countdown shows them: 60 right after the fifth
    // failure, down to 1, and 0 one whole second after fermoFino.
    int secondiFermo() const;

    // One more wrong PIN (or another operator's); ignored during a lock-out.
    void sbagliato();
    // A right PIN clears the count and any lock-out.
    void riuscito();

private:
    std::shared_ptr<Clock> _clock;
    int _tentativi = 0;
    std::optional<QDateTime> _fermoFino;
};

}  // namespace tavolex
