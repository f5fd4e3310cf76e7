#pragma once
// The two colour schemes a desktop hands a Qt program, for the pictures of
// the windows and for checks of their contrast: Fusion's light palette and
// a dark one as dark desktop themes give it (light text on dark grey).
// Both need a QApplication.
#include <QtGui/QColor>
#include <QtGui/QPalette>

namespace gui {

// The least contrast ratio of text to its background (WCAG 2, level AA).
inline constexpr double kLeastTextContrast = 4.5;

QPalette LightPalette();
QPalette DarkPalette();
// The WCAG 2 relative luminance of a colour (sRGB, alpha ignored).
double RelativeLuminance(const QColor& color);
// The WCAG 2 contrast ratio of two colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);
// The colour itself when it stands out from the background by ratio (4.5
// for text, 3 for icons), else the nearest colour towards white or black
// that does (the hue kept as far as it can be); when neither end reaches
// the ratio, the end that comes closest.
QColor ReadableOn(const QColor& color, const QColor& background, double ratio);

} // namespace gui
