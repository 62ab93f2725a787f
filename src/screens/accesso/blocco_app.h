#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/operatori_repo.h"
#include "ui/navigatore.h"

namespace tavolex::ui {

// The lock layer. While the session must stop the application it shows a
// cover: a navigator of its own whose only page is a fresh access page (its
// dialogs open inside the cover), rebuilt each time the cover appears. It
// counts idle seconds with the session's Inattivita, ticking once a second
// for as long as it exists; pointer presses, drags, wheel and touch anywhere
// in the application count as activity (seen, never taken), keys and plain
// mouse moves do not. Unlocked by another operator than the one before, it
// pops the application's navigator to its first page (its dialogs answer no
// result) and says so with altroOperatore, so the first page can drop what
// the new operator may not see; the same operator finds everything where it
// was.
//
// Place it at Strati::Livello::blocco of the window whose application level
// holds `navigatore`: it hides itself while unlocked, and the layers then
// disable the application below it, take away its focus and close its popups
// while it covers.
// Thread-safety: UI thread only.
class BloccoApp : public QWidget {
    Q_OBJECT

public:
    // Makes the cover's first page for the cover's navigator, where the page
    // opens its dialogs and pages; called each time the cover appears.
    using FabbricaPagina = std::function<QWidget*(Navigatore&)>;
    // Starts calling `tic` once a second for as long as `proprietario` lives.
    using Battito = std::function<void(QObject* proprietario, std::function<void()> tic)>;

    // The program's beat: a 1-second timer.
    static Battito battitoDiUnSecondo();
    // A plain cover page, until the access screen takes its place.
    static QWidget* paginaProvvisoria();

    BloccoApp(Sessione& sessione, Navigatore& navigatore, FabbricaPagina primaPagina,
              Battito battito = battitoDiUnSecondo(), QWidget* parent = nullptr);
    ~BloccoApp() override;

    bool bloccata() const { return _bloccata; }
    // The cover's own navigator while covering, else null.
    Navigatore* copertura() const { return _copertura; }
    const Inattivita& inattivita() const { return _inattivita; }

Q_SIGNALS:
    // Another operator than the one before unlocked; the pages above the
    // first are closed already and the cover is still up.
    void altroOperatore();

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _cambio();
    void _mostra(bool coperta);
    void _creaCopertura();

    Sessione& _sessione;
    Navigatore& _navigatore;
    FabbricaPagina _primaPagina;
    Inattivita _inattivita;
    bool _bloccata;
    // Who was logged in at the last notice that left the application unlocked.
    std::optional<qint64> _prima;
    QPointer<Navigatore> _copertura;
};

}  // namespace tavolex::ui
