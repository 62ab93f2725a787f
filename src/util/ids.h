#pragma once

#include <QString>
#include <QUuid>

namespace tavolex {

// A new random (version 4) UUID, 36 characters with hyphens.
inline QString nuovoUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace tavolex
