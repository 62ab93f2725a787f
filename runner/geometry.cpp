#include "runner/geometry.h"

namespace tavolex::runner {

double ScaleForDpi(unsigned dpi) {
    return static_cast<double>(dpi) / 96.0;
}

WindowRect ScaleToDpi(const WindowRect& logical, unsigned dpi) {
    const double scale = ScaleForDpi(dpi);
    // The conversion to int truncates toward zero, as the window expects.
    auto scaled = [scale](int value) { return static_cast<int>(value * scale); };
    return {scaled(logical.x), scaled(logical.y), scaled(logical.width), scaled(logical.height)};
}

}  // namespace tavolex::runner
