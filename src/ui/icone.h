#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <span>

class QPainter;

namespace tavolex::ui {

// The icons the screens draw, as glyphs of the bundled Material icon font.
enum class Icona {
    gridView,        // room section
    shoppingBag,     // counter
    restaurantMenu,  // price list
    wineBar,         // cellar
    barChart,        // analysis
    receiptLong,     // documents
    tune,            // settings
    lock,
    accountCircle,
    add,
    remove,
    edit,
    check,
    openWith,  // moving a table
    close,
    backspace,
    key,
    calendarToday,
    schedule,
    warning,
    info,
    send,
    search,
    upload,
    cloudUpload,
    cloudDone,  // a copy kept on the backup server
    restore,
    refresh,
    replay,
    swapHoriz,
    print,
    playArrow,
    personAdd,
    people,
    tableRestaurant,
    business,
    dialpad,
    travelExplore,  // VAT-number lookup
    sell,           // price tag
    stickyNote,
    cardGiftcard,
    block,
    chevronRight,
    chevronLeft,  // back
    inbox,
    // The bill screen: payment classes and the hand that asks for a choice.
    payments,
    creditCard,
    confirmationNumber,
    touchApp,
    deleteOutline,
    // Price list
    star,        // a favourite product
    starBorder,  // not a favourite
    arrowBack,
    expandLess,
    expandMore,
};

struct VoceIcona {
    Icona icona;
    const char* nome;  // the font's own ligature name
    char32_t codice;
};

// Every icon with its code point in the font.
std::span<const VoceIcona> vociIcone();

QString testoIcona(Icona icona);
QFont fontIcone(int pixel);

// Draws the glyph centred in the rectangle, at its shorter side, in the given
// colour (pass a colour of C read at paint time).
void disegnaIcona(QPainter& painter, const QRectF& rettangolo, Icona icona, const QColor& colore);

}  // namespace tavolex::ui
