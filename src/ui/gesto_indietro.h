#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QInputEvent;
class QWidget;

namespace tavolex::ui {

// The system's back gesture for a page that has a back control: Escape, the
// Back key or the mouse's back button, that nothing on the page took, runs the page's
// back action, as the control would. Only while the page is the topmost
// entry of its navigator (a dialog or sheet above it handles Escape itself)
// and is not covered (the lock layer disables the layers below it).
// A key or a press that closes a pop-up (a drop-down's list, a menu) does
// only that. A child of the page: it ends with it.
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

// Whether the key or mouse press went to a pop-up (a drop-down's list, a
// menu) that was open when it came: such an event closes the pop-up and
// nothing else. Some pop-ups close while the key is still offered to the
// shortcuts, and some platforms hand a press that closed one on to the
// window below, so the pop-up's state at delivery does not tell.
// Both answer from what was seen since `seguiPopup` first ran: a back
// gesture calls it when it is built.
bool vaAlPopup(const QInputEvent& event);
// The same for the key now being handled, for a shortcut's action, which
// sees no event.
bool tastoAlPopup();
void seguiPopup();

}  // namespace tavolex::ui
