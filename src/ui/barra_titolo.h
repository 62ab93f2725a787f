#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "ui/misure.h"

class QLabel;

namespace tavolex::ui {

// The top bar of a full page: a back arrow and the page's title in the
// heading style, on white with a 1 px C.linea line under it. Escape, the
// Back key and the mouse's back button take the same way back while the page
// is on top of its navigator (a dialog above it keeps its own Escape).
// Thread-safety: UI thread only.
class BarraTitolo : public QWidget {
    Q_OBJECT

public:
    // `indietro` runs on the arrow, on Escape and on Back within `pagina`.
    BarraTitolo(const QString& titolo, std::function<void()> indietro, QWidget* pagina,
                Testo dimensione = Testo::titoloTelefono);

    QLabel* titolo() const { return _titolo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> _indietro;
    QLabel* _titolo;
};

class Navigatore;

// Closes the page in its navigator, answering nothing.
void chiudiPagina(Navigatore& navigatore, QWidget* pagina);

}  // namespace tavolex::ui
