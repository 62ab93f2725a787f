#pragma once

#include <QMargins>

// The one scale of sizes: text sizes by role, spacings and the margins of the
// kit's surfaces. A screen names a size from here instead of writing pixels,
// so two screens showing the same kind of text show it alike.
namespace tavolex::ui {

// A text size by its role. The few one-of-a-kind display sizes (a clock, a
// PIN in big digits) are named where they are drawn, as `Testo{px}`.
struct Testo {
    constexpr explicit Testo(int pixel) : px(pixel) {}
    int px;

    // Tags, column heads in capitals, the help under a field.
    static const Testo piccolo;
    // A field's label, a second line under a name, a short note.
    static const Testo didascalia;
    // Secondary text: counts, empty-list messages, explanations.
    static const Testo secondario;
    // Body text and the text of buttons and rows.
    static const Testo corpo;
    // Body text that stands out: a total, a field's value.
    static const Testo evidenza;
    // The title of a band or of a small panel.
    static const Testo sottotitolo;
    // The title of a side panel or of a summary.
    static const Testo titoloSezione;
    // The title of a card, a dialog or a detail.
    static const Testo titoloScheda;
    // A page's title on a phone.
    static const Testo titoloTelefono;
    // A page's title on a tablet.
    static const Testo titoloPagina;

    friend constexpr bool operator==(Testo, Testo) = default;
};

inline constexpr Testo Testo::piccolo{12};
inline constexpr Testo Testo::didascalia{13};
inline constexpr Testo Testo::secondario{14};
inline constexpr Testo Testo::corpo{15};
inline constexpr Testo Testo::evidenza{16};
inline constexpr Testo Testo::sottotitolo{18};
inline constexpr Testo Testo::titoloSezione{20};
inline constexpr Testo Testo::titoloScheda{22};
inline constexpr Testo Testo::titoloTelefono{24};
inline constexpr Testo Testo::titoloPagina{28};

// Spacings between the items of a row or column, and the steps margins are
// made of.
namespace spazio {
inline constexpr int fine = 2;
inline constexpr int stretto = 4;
inline constexpr int ridotto = 6;
inline constexpr int normale = 8;
inline constexpr int comodo = 10;
inline constexpr int medio = 12;
inline constexpr int largo = 16;
inline constexpr int ampio = 20;
inline constexpr int pieno = 24;
inline constexpr int esteso = 28;
}  // namespace spazio

// The hairline the kit draws along a surface's edge (a panel's side, a bar's
// foot); a margin next to it grows by it so the content lines up.
inline constexpr int kLinea = 1;

// The margins inside the kit's surfaces.
namespace margini {
// A card, a summary box, a panel inside a page.
inline constexpr QMargins scheda{spazio::largo, spazio::largo, spazio::largo, spazio::largo};
// A row inside a card or a strip: a notice, a line of a list.
inline constexpr QMargins riga{spazio::largo, spazio::medio, spazio::largo, spazio::medio};
// A page's header band and the rows that line up with it.
inline constexpr QMargins barra{spazio::ampio, spazio::medio, spazio::ampio, spazio::medio};
// The header band of a phone.
inline constexpr QMargins barraCompatta{spazio::medio, spazio::normale, spazio::medio,
                                        spazio::normale};
// A sheet over the page: a dialog's paper, a box in the middle of a page.
inline constexpr QMargins foglio{spazio::ampio, spazio::ampio, spazio::ampio, spazio::ampio};
// A panel that stands on its own: the side of the lock page, the busy veil.
inline constexpr QMargins pannello{spazio::esteso, spazio::esteso, spazio::esteso, spazio::esteso};
// A wide empty page or the side of a page with a message in its middle.
inline constexpr QMargins pagina{spazio::pieno, spazio::pieno, spazio::pieno, spazio::pieno};

constexpr QMargins uguali(int m) {
    return {m, m, m, m};
}
constexpr QMargins verticali(int m) {
    return {0, m, 0, m};
}
constexpr QMargins orizzontali(int m) {
    return {m, 0, m, 0};
}
}  // namespace margini

}  // namespace tavolex::ui
