// Colours kept readable on their background: the contrast ratio of two colours as the web's
// accessibility guidelines define it, and a colour made light or dark enough to reach one.
#pragma once

#include <QColor>

namespace zanvel::ui {

// Text at least this much brighter or darker than its background reads as well as the
// guidelines ask of body text (WCAG AA).
inline constexpr double kReadableContrast = 4.5;

// From 1 (the same) to 21 (black and white); a translucent colour is taken as drawn over the
// other.
double ContrastRatio(const QColor& colour, const QColor& background);

// The colour itself when it reaches `ratio` on `background`; else the same hue and saturation,
// lighter or darker (whichever way can reach it), as little as reaches it. Opaque.
QColor Readable(const QColor& colour, const QColor& background, double ratio = kReadableContrast);

}  // namespace zanvel::ui
