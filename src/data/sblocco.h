#pragma once

#include <QByteArray>
#include <QString>

#include "util/random_source.h"

namespace tavolex {

// The digest key and the message prefix that the maker's support holds too.
// The program's own come from the build settings, never from the sources;
// tests pass theirs.
struct ChiaveSblocco {
    // 48 lower-case hexadecimal characters, used as text (48 bytes), not decoded.
    QByteArray chiave;
    QByteArray prefisso;

    // The values this build was configured with.
    static ChiaveSblocco diCostruzione();
};

// Forgotten-PIN codes: a 6-digit request shown to the manager and the 6-digit
// reply the support derives from it with HMAC-SHA-256. No state, no network.
// Thread-safety: pure functions, from any thread.
class Sblocco {
public:
    // 6 digits, leading zeros kept.
    static QString nuovaRichiesta(RandomSource& random = *systemRandom());
    // "123456" -> "123 456"; any text not of exactly 6 characters unchanged.
    static QString leggibile(const QString& codice);
    // The reply to a request; characters other than digits in it are ignored.
    static QString codice(const QString& richiesta,
                          const ChiaveSblocco& chiave = ChiaveSblocco::diCostruzione());
    // Whether the typed reply, less everything but ASCII digits, is the reply.
    static bool verifica(const QString& richiesta, const QString& risposta,
                         const ChiaveSblocco& chiave = ChiaveSblocco::diCostruzione());
};

}  // namespace tavolex
