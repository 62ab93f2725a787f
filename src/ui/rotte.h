#pragma once

#include <QFuture>
#include <QString>
#include <QWidget>

namespace tavolex::ui {

// The sections of the main frame, in the order of the navigation.
enum class Sezione { sala, listino, cantina, analisi, documenti };

// The section's name as the rail shows it ("Sala", "Documenti", ...).
QString nomeSezione(Sezione sezione);
// The name the phone's bottom bar shows ("Docum." for "Documenti").
QString nomeBreveSezione(Sezione sezione);

// The one place that opens pages: a screen that leads to another asks this
// object, which builds the page with the services it needs and pushes it on
// the application's navigator. So no screen carries the services of the pages
// it opens, and a screen test passes a routes object that only records what
// was asked (tests/ui/harness/rotte_finte.h).
// Thread-safety: UI thread only.
class Rotte {
public:
    virtual ~Rotte() = default;

    // The order page of the order. However it closes (its own back, the lock
    // layer, a replacement after a merge) the order is then cancelled if it
    // was left empty. Completes after that check.
    virtual QFuture<void> apriComanda(qint64 comandaId) = 0;
    // The same page of the order put in the place of the page `vecchia` (the
    // merged-away order's), as the navigator's replacement does, with the
    // same check once it has closed.
    virtual QFuture<void> sostituisciComanda(QWidget* vecchia, qint64 comandaId) = 0;
    // The bill page of the order: true when it settled or closed the order,
    // false when it was left by its back action.
    virtual QFuture<bool> apriConto(qint64 comandaId) = 0;
    // The counter sale started from `contesto` (a screen that must still be
    // shown after every wait): resume an open counter bill or start a new
    // one, then its order page. Completes when that page has closed, at once
    // when nothing was opened; a failure is logged and shown in the snack bar
    // by the routes themselves, and the future then just completes.
    virtual QFuture<void> apriBanco(QWidget* contesto) = 0;
    // A fresh screen for a section of the main frame.
    virtual QWidget* creaSezione(Sezione sezione) = 0;
    // A fresh settings page.
    virtual QWidget* creaImpostazioni() = 0;
};

}  // namespace tavolex::ui
