#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QInputEvent;
class QKeyEvent;
class QWidget;

namespace tavolex::ui {

// The system's back gesture for a page that has a back control: Escape or
// the Back key that nothing on the page took, and the mouse's back button
// wherever it is pressed on the page, runs the page's back action, as the
// control would. Only while the page is the topmost entry of its navigator
// (a dialog or sheet above it handles the same keys itself) and is not
// covered (the lock layer disables the layers below it). A key or a press
// that closes a pop-up (a drop-down's list, a menu) does only that. A child
// of the page: it ends with it.
// Thread-safety: UI thread only.
class GestoIndietro : public QObject {
    Q_OBJECT

public:
    GestoIndietro(QWidget* pagina, std::function<void()> indietro);

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override;

private:
    void segui();
    bool attivo() const;

    QWidget* _pagina;
    std::function<void()> _indietro;
    QPointer<QWidget> _finestra;
};

// Escape or the Back key: what a page's back control and a dismissible
// dialog or sheet answer to.
bool tastoIndietro(const QKeyEvent& event);

// The mouse's back button is the Back key of the entry under the pointer:
// once this ran (every navigator runs it), a press of it anywhere in a
// navigator (over a text field, a button, a dialog's card or veil) is taken
// from the widget under the pointer and the Back key is sent to the topmost
// entry of that navigator instead, so a dialog or sheet closes as with
// Escape and a page goes back, and nothing under it acts. A press that
// closes a pop-up is left to it.
void seguiIndietro();

// Whether the key or mouse press went to a pop-up (a drop-down's list, a
// menu) that was open when it came: such an event closes the pop-up and
// nothing else. Some pop-ups close while the key is still offered to the
// shortcuts, and some platforms hand a press that closed one on to the
// window below, so the pop-up's state at delivery does not tell.
// Both answer from what was seen since `seguiIndietro` first ran: every
// navigator and every back gesture call it when they are built.
bool vaAlPopup(const QInputEvent& event);
// The same for the key now being handled, for a shortcut's action, which
// sees no event.
bool tastoAlPopup();

}  // namespace tavolex::ui
