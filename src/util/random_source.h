#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>

namespace tavolex {

// A source of chance. Services take one in their constructor so that tests can
// script what it draws; production uses the operating system's secure source.
// Thread-safety: implementations may be called from any thread (the
// database worker among them).
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniformly distributed number from 0 to bound - 1.
    virtual quint32 bounded(quint32 bound) = 0;
    // `count` uniformly distributed bytes.
    virtual QByteArray bytes(qsizetype count) = 0;
};

// QRandomGenerator::system(): cryptographically secure and thread-safe.
class SystemRandom final : public RandomSource {
public:
    quint32 bounded(quint32 bound) override;
    QByteArray bytes(qsizetype count) override;
};

// One shared secure source for production wiring.
std::shared_ptr<RandomSource> systemRandom();

}  // namespace tavolex
