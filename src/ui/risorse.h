#pragma once

namespace tavolex::ui {

// Links the bundled resources of this static library and registers the
// Figtree, Bricolage Grotesque and icon fonts. Needs the QApplication and must
// run before the first widget; calling it again does nothing. Answers false
// when a font could not be registered.
bool registraRisorse();

// Italian (Italy) as the default locale, and the toolkit's own Italian texts
// for its standard controls (qtbase_it.qm of the Qt installation).
void installaItaliano();

}  // namespace tavolex::ui
