#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <array>

namespace tavolex::ui {

class Navigatore;

// The window's layers, bottom to top, each filling the whole area: the
// application's navigator, the lock layer, the update gate. A layer covers
// the ones below while it is not hidden: it gets every click, and the layers
// under it are disabled (their children keep their own enabled state for
// later), lose the keyboard focus, and have their open popups (menus, combo
// lists, tooltips) closed. When the cover goes, the keys go back to the
// widget of the layer that had them last, if it is still shown.
// Thread-safety: UI thread only.
class Strati : public QWidget {
    Q_OBJECT

public:
    enum class Livello { app = 0, blocco = 1, aggiornamento = 2 };

    explicit Strati(QWidget* parent = nullptr);

    // Puts the widget at its level (taking it; a previous one there is deleted).
    void imposta(Livello livello, QWidget* strato);
    QWidget* strato(Livello livello) const;
    // A layer above this one is showing.
    bool coperto(Livello livello) const;

Q_SIGNALS:
    void coperturaCambiata();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* oggetto, QEvent* event) override;

private:
    void aggiorna();
    void ridaiFuoco(std::size_t livello);

    std::array<QPointer<QWidget>, 3> _strati;
    // The last widget of each layer that had the keyboard.
    std::array<QPointer<QWidget>, 3> _fuochi;
};

// The one main window: "TAVOLEX Zelto", 1280 × 720 at (10, 10), its central
// widget the layers with the application's navigator at the bottom. While it
// lives the wheel over a drop-down scrolls the page (rotellaScorreLaPagina)
// and only a tap or a left click chooses from an open list (soloSinistroSceglie);
// a field filled by the program shows its text from the start (campiDallInizio).
class FinestraPrincipale : public QMainWindow {
    Q_OBJECT

public:
    explicit FinestraPrincipale(QWidget* parent = nullptr);

    Strati* strati() const { return _strati; }
    Navigatore* navigatore() const { return _navigatore; }

private:
    Strati* _strati;
    Navigatore* _navigatore;
};

}  // namespace tavolex::ui
