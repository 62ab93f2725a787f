#pragma once

#include <QByteArray>

namespace tavolex::test {

// A socket listening on 127.0.0.1 at an ephemeral port, with a queue of
// `coda` pending connections; throws when it cannot. With `riserva`, it also
// gets a socket bound to the same port that never listens: once the listener
// closes, connections there are refused and the port is not handed to anyone
// else (a listener of another process, or a connection of our own that would
// meet itself) while that socket stays open.
int ascoltoLocale(quint16& porta, int coda = 8, int* riserva = nullptr);
// The next pending connection of a listening socket, -1 when none. Like
// every socket here it sends at once (no Nagle): a one-byte write followed by
// a frame would otherwise wait for the peer's delayed acknowledgement.
int accettaLocale(int ascolto);
// A blocking connection to 127.0.0.1 at the port; -1 when it does not open.
int connettiLocale(quint16 porta);
// A loopback port where nothing listens, held for the life of the process so
// that nothing starts to.
quint16 portaChiusa();
// Writes all the bytes; bounded, so a peer that stops reading makes it fail, not hang.
void scriviTutto(int fd, const QByteArray& dati);
// Writes the last bytes of a connection and closes it so that they reach the
// peer together with the end of the stream: a peer that ends a reply after a
// short quiet cannot take a cut reply for a whole one. (Held by the kernel
// until the close, at most its minimum retransmission time, 200 ms.)
void scriviEChiudi(int fd, const QByteArray& dati);
// Whether a connection is waiting on the listening socket to be accepted.
bool daAccettare(int ascolto);

}  // namespace tavolex::test
