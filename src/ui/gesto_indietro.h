#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace tavolex::ui {

// The system's back gesture for a page that has a back control: Escape, or
// the mouse's back button, that nothing on the page took, runs the page's
// back action, as the control would. Only while the page is the topmost
// entry of its navigator (a dialog or sheet above it handles Escape itself)
// and is not covered (the lock layer disables the layers below it).
// A child of the page: it ends with it.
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

}  // namespace tavolex::ui
