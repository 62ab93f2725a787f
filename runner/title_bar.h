#pragma once

#include <cstdint>
#include <optional>

namespace tavolex::runner {

enum class TitleBar { unchanged, light, dark };

// The title bar after the user's "AppsUseLightTheme" value: dark exactly when
// it is 0; a value that is missing or not a DWORD leaves the bar alone.
TitleBar TitleBarForTheme(std::optional<std::uint32_t> appsUseLightTheme);

}  // namespace tavolex::runner
