#pragma once

#include <QRgb>

namespace tavolex::ui::colori {

// A caution that blocks nothing (open bills kept across an update): its text
// and its ground.
inline constexpr QRgb kCautela = 0xFF8A4B24;
inline constexpr QRgb kCautelaFondo = 0xFFFFF4DF;

}  // namespace tavolex::ui::colori
