/*
 * Draws numbers and bytes from the operating system's generator through Qt, behind one shared
 * instance created on first use.
 */
#include "util/random_source.h"

#include <QRandomGenerator>
#include <cstring>
#include <vector>

namespace tavolex {

quint32 SystemRandom::bounded(quint32 bound) {
    return QRandomGenerator::system()->bounded(bound);
}

QByteArray SystemRandom::bytes(qsizetype count) {
    // Rounded up to whole 32-bit words: 5 bytes need 2 words, and 3 bytes stay unused.
    std::vector<quint32> words(static_cast<size_t>((count + 3) / 4));
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0) std::memcpy(out.data(), words.data(), static_cast<size_t>(count));
    return out;
}

std::shared_ptr<RandomSource> systemRandom() {
    static const std::shared_ptr<RandomSource> source = std::make_shared<SystemRandom>();
    return source;
}

}  // namespace tavolex
