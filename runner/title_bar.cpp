/*
 * Turns the theme setting into a title-bar choice; any non-zero value means light.
 */
#include "runner/title_bar.h"

namespace tavolex::runner {

TitleBar TitleBarForTheme(std::optional<std::uint32_t> appsUseLightTheme) {
    if (!appsUseLightTheme) return TitleBar::unchanged;
    return *appsUseLightTheme == 0 ? TitleBar::dark : TitleBar::light;
}

}  // namespace tavolex::runner
