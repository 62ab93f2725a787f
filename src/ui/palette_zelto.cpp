/*
 * Converts between RGB and HSL and derives a whole palette from one colour. daColore() splits the
 * colour with hslDa(), settles a saturation and an accent lightness, then builds each tint through
 * hsl(), which brings its arguments into range before rgbDa(). The contrast helpers serve only the
 * search for the accent. No state is kept between calls.
 */
#include "ui/palette_zelto.h"

#include <algorithm>
#include <cmath>

namespace tavolex::ui {

namespace {

int canale(double c) {
    return static_cast<int>(std::floor(std::clamp(c, 0.0, 1.0) * 255.0 + 0.5));
}

double lineare(int canale8) {
    const double c = canale8 / 255.0;
    // 0.03928 as in the WCAG 2.0 text; with 8-bit channels it gives the same
    // result as 0.04045.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminanza(QRgb c) {
    return 0.2126 * lineare(qRed(c)) + 0.7152 * lineare(qGreen(c)) + 0.0722 * lineare(qBlue(c));
}

double contrasto(QRgb a, QRgb b) {
    const double la = luminanza(a);
    const double lb = luminanza(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// std::fmod keeps the sign, hence the added turn and second fmod: -30 becomes 330, and 390 becomes
// 30.
QRgb hsl(double h, double s, double l) {
    return rgbDa({std::fmod(std::fmod(h, 360.0) + 360.0, 360.0), std::clamp(s, 0.0, 1.0),
                  std::clamp(l, 0.0, 1.0)});
}

}  // namespace

Hsl hslDa(QRgb colore) {
    const double r = qRed(colore) / 255.0;
    const double g = qGreen(colore) / 255.0;
    const double b = qBlue(colore) / 255.0;
    const double massimo = std::max({r, g, b});
    const double minimo = std::min({r, g, b});
    const double delta = massimo - minimo;
    const double l = (massimo + minimo) / 2.0;
    // Greys have no hue. Leaving here also keeps the divisions below from a zero divisor, since
    // black and white have no delta either.
    if (delta == 0.0) return {0.0, 0.0, l};

    double h;
    if (massimo == r) {
        h = std::fmod((g - b) / delta, 6.0);
        // Reds leaning to blue come out negative: (255, 0, 128) gives about -0.5, then 5.5, so a
        // hue near 330.
        if (h < 0) h += 6.0;
    } else if (massimo == g) {
        h = (b - r) / delta + 2.0;
    } else {
        h = (r - g) / delta + 4.0;
    }
    const double s = std::clamp(delta / (1.0 - std::fabs(2.0 * l - 1.0)), 0.0, 1.0);
    return {h * 60.0, s, l};
}

// Expects a hue from 0 to 360. For hue 120, saturation 1 and lightness 0.25, croma is 0.5, x and m
// are 0, and the result is (0, 128, 0).
QRgb rgbDa(Hsl c) {
    const double croma = (1.0 - std::fabs(2.0 * c.l - 1.0)) * c.s;
    const double settore = c.h / 60.0;
    const double x = croma * (1.0 - std::fabs(std::fmod(settore, 2.0) - 1.0));
    const double m = c.l - croma / 2.0;
    double r = 0, g = 0, b = 0;
    if (settore < 1) {
        r = croma, g = x;
    } else if (settore < 2) {
        r = x, g = croma;
    } else if (settore < 3) {
        g = croma, b = x;
    } else if (settore < 4) {
        g = x, b = croma;
    } else if (settore < 5) {
        r = x, b = croma;
    } else {
        r = croma, b = x;
    }
    return qRgb(canale(r + m), canale(g + m), canale(b + m));
}

PaletteZelto PaletteZelto::daColore(QRgb colore) {
    const Hsl base = hslDa(colore);
    // Near-greys become pure grey, while a faint colour is raised enough to show: 0.03 gives 0,
    // 0.05 gives 0.08.
    const double s = base.s < 0.04 ? 0.0 : std::max(base.s, 0.08);
    // Scales the tints' saturation with the source's: s of 0.25 halves it, and from 0.5 up it is
    // full.
    const double k = std::min(s / 0.5, 1.0);

    // Darken the accent until white text on it reads (4.5:1), never below 0.1.
    double l = std::min(base.l, 0.52);
    // White, for example, starts as a grey at 0.52 and stops near 0.46, where the contrast is
    // about 4.6.
    while (l > 0.1) {
        if (contrasto(hsl(base.h, s, l), qRgb(255, 255, 255)) >= 4.5) break;
        l -= 0.01;
    }

    const double h = base.h;
    return {hsl(h, s, l),
            hsl(h, 0.6 * k, 0.17),
            hsl(h, 0.45 * k, 0.86),
            hsl(h, 0.55 * k + 0.1, 0.97),
            hsl(h, 0.45 * k, 0.965),
            hsl(h, 0.4 * k, 0.94),
            hsl(h, 0.35 * k, 0.88)};
}

}  // namespace tavolex::ui
