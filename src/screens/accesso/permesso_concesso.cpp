/*
 * Remembers who received the grant and checks it again at each session notice, until an operator
 * with no claim to it ends it for good.
 */
#include "screens/accesso/permesso_concesso.h"

namespace tavolex::ui {

PermessoConcesso::PermessoConcesso(Sessione& sessione, Permesso permesso, QObject* parent)
    : QObject(parent), _sessione(sessione), _permesso(permesso) {
    if (const auto& op = _sessione.operatore()) _titolare = op->id;
    connect(&_sessione, &Sessione::cambiato, this, &PermessoConcesso::_cambio);
}

bool PermessoConcesso::vale() const {
    if (_decaduto) return false;
    const auto& op = _sessione.operatore();
    // With no recorded holder this comparison fails, and only the permission itself counts.
    if (op && _titolare == op->id) return true;
    return _sessione.puo(_permesso);
}

void PermessoConcesso::_cambio() {
    // Locked, nobody acts; the one who unlocks decides.
    if (_decaduto || !_sessione.operatore() || vale()) return;
    // Set before the signal, so a slot that asks vale() already gets false.
    _decaduto = true;
    Q_EMIT decaduto();
}

}  // namespace tavolex::ui
