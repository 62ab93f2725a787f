/*
 * Turns an icon value into a glyph on screen. The table pairs each value with its code point;
 * testoIcona looks the value up and wraps the code point in a one-character string, and
 * disegnaIcona paints that string as text in the icon font. Nothing is cached: the lookup and the
 * font are made anew at each draw. The font must already be registered with the application under
 * the family name used here.
 */
#include "ui/icone.h"

#include <QPainter>
#include <algorithm>
#include <iterator>

namespace tavolex::ui {

namespace {

// Rows are found by value, so their order is free. A new icon needs a row here too: without one
// the code still compiles, but its text comes out empty.
constexpr VoceIcona voci[] = {
    {Icona::gridView, "grid_view", 0xe9b0},
    {Icona::shoppingBag, "shopping_bag", 0xf1cc},
    {Icona::restaurantMenu, "restaurant_menu", 0xe561},
    {Icona::wineBar, "wine_bar", 0xf1e8},
    {Icona::barChart, "bar_chart", 0xe26b},
    {Icona::receiptLong, "receipt_long", 0xef6e},
    {Icona::tune, "tune", 0xe429},
    {Icona::lock, "lock", 0xe897},
    {Icona::accountCircle, "account_circle", 0xe853},
    {Icona::add, "add", 0xe145},
    {Icona::remove, "remove", 0xe15b},
    {Icona::edit, "edit", 0xe3c9},
    {Icona::check, "check", 0xe5ca},
    {Icona::openWith, "open_with", 0xe89f},
    {Icona::close, "close", 0xe5cd},
    {Icona::backspace, "backspace", 0xe14a},
    {Icona::key, "key", 0xe73c},
    {Icona::calendarToday, "calendar_today", 0xe935},
    {Icona::schedule, "schedule", 0xe8b5},
    {Icona::warning, "warning", 0xe002},
    {Icona::info, "info", 0xe88e},
    {Icona::send, "send", 0xe163},
    {Icona::search, "search", 0xe8b6},
    {Icona::upload, "upload", 0xf09b},
    {Icona::cloudUpload, "cloud_upload", 0xe2c3},
    {Icona::cloudDone, "cloud_done", 0xe2bf},
    {Icona::restore, "restore", 0xe8b3},
    {Icona::refresh, "refresh", 0xe5d5},
    {Icona::replay, "replay", 0xe042},
    {Icona::swapHoriz, "swap_horiz", 0xe8d4},
    {Icona::print, "print", 0xe8ad},
    {Icona::playArrow, "play_arrow", 0xe037},
    {Icona::personAdd, "person_add", 0xe7fe},
    {Icona::people, "people", 0xe7fb},
    {Icona::tableRestaurant, "table_restaurant", 0xeac6},
    {Icona::business, "business", 0xe0af},
    {Icona::dialpad, "dialpad", 0xe0bc},
    {Icona::travelExplore, "travel_explore", 0xe2db},
    {Icona::sell, "sell", 0xf05b},
    {Icona::stickyNote, "sticky_note_2", 0xf1fc},
    {Icona::cardGiftcard, "card_giftcard", 0xe8f6},
    {Icona::block, "block", 0xe14b},
    {Icona::chevronRight, "chevron_right", 0xe5cc},
    {Icona::chevronLeft, "chevron_left", 0xe5cb},
    {Icona::inbox, "inbox", 0xe156},
    {Icona::payments, "payments", 0xef63},
    {Icona::creditCard, "credit_card", 0xe870},
    {Icona::confirmationNumber, "confirmation_number", 0xe638},
    {Icona::touchApp, "touch_app", 0xe913},
    {Icona::deleteOutline, "delete", 0xe872},
    {Icona::star, "star", 0xe838},
    {Icona::starBorder, "star_border", 0xe83a},
    {Icona::arrowBack, "arrow_back", 0xe5c4},
    {Icona::expandLess, "expand_less", 0xe5ce},
    {Icona::expandMore, "expand_more", 0xe5cf},
};

}  // namespace

std::span<const VoceIcona> vociIcone() {
    // The span views a constant with static storage, so it stays valid for the whole run.
    return voci;
}

QString testoIcona(Icona icona) {
    const auto voce = std::find_if(std::begin(voci), std::end(voci),
                                   [icona](const VoceIcona& v) { return v.icona == icona; });
    // No row for the value: with the empty string drawText paints nothing.
    if (voce == std::end(voci)) return {};
    const char32_t codice = voce->codice;
    // The length must be given, as a lone code point has no terminating zero.
    return QString::fromUcs4(&codice, 1);
}

QFont fontIcone(int pixel) {
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(pixel);
    // Without merging, Qt doesn't borrow a glyph this font lacks from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

void disegnaIcona(QPainter& painter, const QRectF& rettangolo, Icona icona, const QColor& colore) {
    painter.save();
    // The shorter side, cut to a whole number, is the font size: 40 by 24.8 gives 24. It must be
    // at least 1, as QFont takes no pixel size of zero.
    painter.setFont(fontIcone(static_cast<int>(std::min(rettangolo.width(), rettangolo.height()))));
    painter.setPen(colore);
    painter.drawText(rettangolo, Qt::AlignCenter, testoIcona(icona));
    painter.restore();
}

}  // namespace tavolex::ui
