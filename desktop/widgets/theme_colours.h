// Colours that follow the desktop's theme: marks mixed into the theme's own
// background, text that reads on whatever background it stands, and a
// warning red for light and dark windows alike.
#pragma once

#include <QColor>
#include <QPalette>
#include <cmath>

namespace parlune {

// Half the theme's text background, half `hue`: light yellow on a white
// field, a dark olive on a dark one.
inline QColor Tint(const QPalette& palette, const QColor& hue) {
  const QColor base = palette.color(QPalette::Base);
  return QColor((base.red() + hue.red()) / 2, (base.green() + hue.green()) / 2,
                (base.blue() + hue.blue()) / 2);
}

// Black or white, whichever stands out more on `background` (by relative
// luminance, as contrast ratios are reckoned).
inline QColor ReadableOn(const QColor& background) {
  auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double luminance = 0.2126 * channel(background.redF()) +
                           0.7152 * channel(background.greenF()) +
                           0.0722 * channel(background.blueF());
  const double onBlack = (luminance + 0.05) / 0.05;
  const double onWhite = 1.05 / (luminance + 0.05);
  return onBlack >= onWhite ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

// Pure red on a light window, a lighter red on a dark one.
inline QColor WarningText(const QPalette& palette) {
  return palette.color(QPalette::Window).lightnessF() < 0.5 ? QColor(255, 110, 110)
                                                            : QColor(255, 0, 0);
}

}  // namespace parlune
