#pragma once

#include <QObject>
#include <optional>

#include "data/operatori_repo.h"
#include "data/permesso.h"

namespace tavolex::ui {

// A permission granted for a mode (the room's edit mode, say) to the operator
// logged in when it was granted, whether they hold it or a PIN let them in.
// It holds while that operator, or any operator holding the permission, is
// logged in; nobody acts under it while the application is locked. Once
// another operator who may not unlocks, it lapses for good and says so once.
// Thread-safety: UI thread only.
class PermessoConcesso : public QObject {
    Q_OBJECT

public:
    PermessoConcesso(Sessione& sessione, Permesso permesso, QObject* parent = nullptr);

    // Whoever is logged in now may act under it.
    bool vale() const;

Q_SIGNALS:
    void decaduto();

private:
    void _cambio();

    Sessione& _sessione;
    Permesso _permesso;
    // Who was logged in when it was granted (none: no operators then).
    std::optional<qint64> _titolare;
    bool _decaduto = false;
};

}  // namespace tavolex::ui
