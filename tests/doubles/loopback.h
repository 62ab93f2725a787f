#pragma once

#include <QtGlobal>

namespace tavolex::test {

// A listening socket on 127.0.0.1 with an ephemeral port, `coda` pending
// connections at most; throws std::runtime_error when it cannot be made.
int ascoltaLoopback(int coda, quint16& porta);

// A blocking connection to 127.0.0.1 at the port; -1 when it does not open.
int connettiLoopback(quint16 porta);

// A loopback port where nothing listens.
quint16 portaChiusa();

}  // namespace tavolex::test
