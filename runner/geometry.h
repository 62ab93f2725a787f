#pragma once

namespace tavolex::runner {

// A window's place and size, in logical or in physical pixels.
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// The scale of a monitor: its DPI over the unscaled 96.
double ScaleForDpi(unsigned dpi);

// The logical rectangle in physical pixels on a monitor of `dpi`: each value
// times DPI / 96.0, truncated toward zero (120 DPI puts (10, 10) at (12, 12)).
WindowRect ScaleToDpi(const WindowRect& logical, unsigned dpi);

}  // namespace tavolex::runner
