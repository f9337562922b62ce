#pragma once

// The HUD's fonts, colours and symbol stand-ins for Qt, shared by its views.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <cmath>
#include <string>

class QWidget;

namespace brindlecove::ViewStyle {

// The system font at a size in layout units (already multiplied by k), which
// are drawn as pixels: a size of 13 is 13 pixels high whatever the screen's dpi.
QFont font(double size, QFont::Weight weight = QFont::Normal);
// The width of a text in that font, for the header's fitting.
double textWidth(const std::string& text, double size, bool bold);

// A text as one line: control characters (line feeds, tabs and the like),
// the line and paragraph separators and the bidirectional embedding, override
// and isolate controls shown as spaces; the direction marks are kept.
QString oneLine(const std::string& text);
// Sets a label's text as one line.
void setLine(QLabel* label, const std::string& text);

// The text colours, as opacities of the palette's text colour.
inline constexpr double kPrimary = 1;
inline constexpr double kSecondary = 0.55;
inline constexpr double kTertiary = 0.3;

// The secondary colour of the widget's current palette (times `opacity`).
QColor secondary(const QWidget* w, double opacity = 1);
// The palette's text colour at a tone (kPrimary, kSecondary, kTertiary or any opacity).
QColor tone(const QWidget* w, double tone);
// The one red: alerts, badges, the Eject button, a confirmation awaited (#ff3b30).
QColor red();
QColor orange();
QColor green();
QColor blue();
QColor gray();

// A length in layout units as whole pixels: the nearest, or the next at or above
// (so a text measured at a fraction of a pixel is never cut).
inline int whole(double v) {
    return static_cast<int>(std::lround(v));
}
inline int wholeUp(double v) {
    return static_cast<int>(std::ceil(v - 1e-9));
}

// A character that stands in for a system-symbol name.
QString symbol(const std::string& name);

inline QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace brindlecove::ViewStyle
