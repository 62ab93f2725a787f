#pragma once

#include <QListView>
#include <QMargins>

namespace tavolex::ui {

// A list view over a model of rows of one height, on the page's own ground,
// scrolled by the finger, with no selection of its own.
class VistaElenco : public QListView {
public:
    explicit VistaElenco(QWidget* parent = nullptr);
    // Room around the rows that does not scroll (under a floating button).
    void setMargini(const QMargins& margini) { setViewportMargins(margini); }
};

}  // namespace tavolex::ui
