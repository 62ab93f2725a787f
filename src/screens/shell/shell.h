#pragma once

#include <QFuture>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/permesso.h"
#include "ui/chiedi_permesso.h"
#include "ui/icone.h"
#include "ui/rotte.h"

class QBoxLayout;

namespace tavolex {
class Sessione;
}

namespace tavolex::ui {

class Navigatore;
class VoceMenu;

// The permission a section asks when entering it, or none.
std::optional<Permesso> permessoDi(Sezione sezione);

// The operator's name as the navigation shows it: trimmed; from 10
// characters on, the first 8 and "…".
QString breve(const std::optional<QString>& nome);

// What the main frame works with.
struct ServiziShell {
    Sessione& sessione;
    Navigatore& navigatore;
    ChiediPermesso permesso;
    // A day close is in progress (none: never); its questions are for the
    // operator who started it.
    std::function<bool()> chiusuraInCorso = {};
};

// The home page: one section at a time with the dark side rail (tablet) or
// the dark bottom bar (phone) to move between them, the counter sale, the
// operator and the settings. The layout follows the window's size and keeps
// the section; switching section deletes the old screen (its watches end) and
// builds the new one fresh.
// Thread-safety: UI thread only.
class Shell : public QWidget {
    Q_OBJECT

public:
    Shell(ServiziShell servizi, Rotte& rotte, QWidget* parent = nullptr);

    Sezione sezione() const { return _sezione; }
    // The current section's screen.
    QWidget* schermo() const { return _schermo; }
    bool tablet() const { return _tablet; }

    // Asks the settings permission, then opens the settings page; the future
    // ends when the page is closed (at once when refused).
    QFuture<void> apriImpostazioni();
    // Logs out; the lock layer then covers the application. No page closes.
    // While a day close is in progress it says so instead.
    void cambiaOperatore();
    // After another operator unlocked: the section stays only when the
    // operator now logged in holds the permission it asks on the way in,
    // else the room shows. Asks nobody.
    void nuovoOperatore();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _vai(Sezione destinazione);
    void _mostra(Sezione sezione);
    // The rail or the bar, built again for the size, the section and the session.
    void _costruisciNavigazione();
    QWidget* _rail();
    QWidget* _barra();
    // The item of a section (none: the counter sale) in the rail or the bar.
    VoceMenu* _voce(Icona icona, const QString& etichetta, std::optional<Sezione> sezione,
                    bool compatta, QWidget* parent);
    void _menuOperatore();

    ServiziShell _servizi;
    Rotte& _rotte;
    Sezione _sezione = Sezione::sala;
    QPointer<QWidget> _schermo;
    QPointer<QWidget> _navigazione;
    // The navigation's section items, so a switch only moves the selection.
    QList<QPair<QPointer<VoceMenu>, Sezione>> _voci;
    QBoxLayout* _layout;
    bool _tablet = true;
};

}  // namespace tavolex::ui
