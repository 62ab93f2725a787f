/*
 * Fixes the behaviour of a plain Qt list once, at construction: no frame, no focus, no editing,
 * backgrounds left unfilled.
 */
#include "screens/cantina/vista_elenco.h"

#include "ui/tocco.h"

namespace tavolex::ui {

VistaElenco::VistaElenco(QWidget* parent) : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    // Lets Qt measure one row for all, so rows must share one height.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    scorrimentoTouch(this);
}

}  // namespace tavolex::ui
