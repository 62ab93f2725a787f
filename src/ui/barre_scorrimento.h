#pragma once

class QWidget;

namespace tavolex::ui {

// Shows or hides now, for the ranges they have, the scroll bars of every
// scroll area under `radice`. The toolkit decides it in a later pass of the
// event loop, after the range changed, so a page shown with a list longer
// than its room would paint once without the bar and again, its columns
// moved, with it. Call it once the page is shown with its content.
// Thread-safety: UI thread only.
void decidiBarre(QWidget* radice);

}  // namespace tavolex::ui
