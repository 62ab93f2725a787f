#include "ui/rotte.h"

namespace tavolex::ui {

QString nomeSezione(Sezione sezione) {
    switch (sezione) {
        case Sezione::sala:
            return QStringLiteral("Sala");
        case Sezione::listino:
            return QStringLiteral("Listino");
        case Sezione::cantina:
            return QStringLiteral("Cantina");
        case Sezione::analisi:
            return QStringLiteral("Analisi");
        case Sezione::documenti:
            return QStringLiteral("Documenti");
    }
    return {};
}

}  // namespace tavolex::ui
