#pragma once

// The HUD's fonts, colours and symbol stand-ins for Qt, shared by its views.

#include <QColor>
#include <QFont>
#include <QString>
#include <string>

class QLabel;
class QWidget;

namespace brindlecove::ViewStyle {

// The system font at `points` (already multiplied by k).
QFont font(double points, QFont::Weight weight = QFont::Normal);
// The width of a text in that font, for the header's fitting.
double textWidth(const std::string& text, double points, bool bold);

QColor secondary(const QWidget* w, double opacity = 1);
QColor red();
QColor orange();
QColor green();
QColor blue();
QColor gray();

// A character that stands in for a system-symbol name.
QString symbol(const std::string& name);

inline QString text(const std::string& s) { return QString::fromStdString(s); }

// A one-line label in a font and the secondary colour when asked.
QLabel* label(const std::string& text, double points, QFont::Weight weight, bool secondaryColour,
              QWidget* parent = nullptr);

}  // namespace brindlecove::ViewStyle
