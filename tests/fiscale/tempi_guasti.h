#pragma once

#include <chrono>

#include "fiscale/stampa_fiscale.h"

namespace tavolex::test {

// A Custom reply ends after 1 ms of quiet: the double writes each reply in
// one piece, and the relay hands a cut one over together with the closing.
// Only the runs that silence a command wait for a limit, 300 ms, which a
// loaded machine may also overrun at another command: that is as safe as a
// silence there. Every other run gets limits that no load can overrun.
inline TempiStampaFiscale tempiSweep(std::chrono::milliseconds limite) {
    using namespace std::chrono_literals;
    TempiStampaFiscale t;
    t.epson = {limite, limite, limite};
    t.custom = {limite, limite, limite, limite, 1ms};
    return t;
}

}  // namespace tavolex::test
