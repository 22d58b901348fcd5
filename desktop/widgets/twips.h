// Twips (1440 to the inch) to pixels at a widget's logical resolution: the
// forms' measures are given in twips.
#pragma once

#include <QWidget>
#include <cmath>

namespace parlune {

inline int TwipsToPixels(double twips, int dpi) {
  return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

// Across (horizontal resolution).
inline int Twips(const QWidget* widget, double twips) {
  return TwipsToPixels(twips, widget->logicalDpiX());
}

// Down (vertical resolution).
inline int TwipsDown(const QWidget* widget, double twips) {
  return TwipsToPixels(twips, widget->logicalDpiY());
}

}  // namespace parlune
