#pragma once

#include <QByteArray>

namespace tavolex::test {

// A socket listening on 127.0.0.1 at an ephemeral port; throws when it cannot.
int ascoltoLocale(quint16& porta);
// A loopback port where nothing listens.
quint16 portaChiusa();
// Writes all the bytes; bounded, so a peer that stops reading makes it fail, not hang.
void scriviTutto(int fd, const QByteArray& dati);

}  // namespace tavolex::test
