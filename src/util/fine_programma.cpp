/*
 * Posts QCoreApplication::exit to the application object's thread, so the caller returns before
 * the loop ends.
 */
#include "util/fine_programma.h"

#include <QCoreApplication>

namespace tavolex {

FineProgramma fineCicloEventi() {
    return [](int codice) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [codice] { QCoreApplication::exit(codice); },
            Qt::QueuedConnection);
    };
}

}  // namespace tavolex
