// Readable colours.
#include "ui/readable.h"

#include <algorithm>
#include <cmath>

namespace zanvel::ui {

namespace {

// Undoes the sRGB curve, so that Luminance weighs linear light.
double Channel(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
  return 0.2126 * Channel(c.redF()) + 0.7152 * Channel(c.greenF()) + 0.0722 * Channel(c.blueF());
}

QColor Over(const QColor& colour, const QColor& background) {
  if (colour.alpha() == 255) return colour;
  const double a = colour.alphaF();
  return QColor::fromRgbF(static_cast<float>(colour.redF() * a + background.redF() * (1 - a)),
                          static_cast<float>(colour.greenF() * a + background.greenF() * (1 - a)),
                          static_cast<float>(colour.blueF() * a + background.blueF() * (1 - a)));
}

// The order of the arguments does not matter: white and black give 1.05 / 0.05 = 21 either way.
double Ratio(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace

// The background's own alpha is not looked at.
double ContrastRatio(const QColor& colour, const QColor& background) {
  return Ratio(Luminance(Over(colour, background)), Luminance(background));
}

QColor Readable(const QColor& colour, const QColor& background, double ratio) {
  const QColor drawn = Over(colour, background);
  const double back = Luminance(background);
  if (Ratio(Luminance(drawn), back) >= ratio) return drawn;
  // Towards black or towards white: the side with more room.
  const bool darker = Ratio(0, back) >= Ratio(1, back);
  float h, s, l;
  drawn.getHslF(&h, &s, &l);
  float near = l, far = darker ? 0.0F : 1.0F;
  const auto at = [&](float lightness) { return QColor::fromHslF(h, s, lightness); };
  // Where even black or white falls short, it is returned as the nearest there is.
  if (Ratio(Luminance(at(far)), back) < ratio) return at(far);
  // Halves the gap 24 times while `near` falls short of the ratio and `far` reaches it. Luminance
  // rises with lightness at a fixed hue and saturation, so the two close in on the smallest change
  // that is enough, and returning `far` keeps to the ratio.
  for (int i = 0; i < 24; ++i) {
    const float mid = (near + far) / 2;
    if (Ratio(Luminance(at(mid)), back) >= ratio) {
      far = mid;
    } else {
      near = mid;
    }
  }
  return at(far);
}

}  // namespace zanvel::ui
