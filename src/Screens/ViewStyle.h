#pragma once

// The HUD's fonts, colours and symbol stand-ins for Qt, shared by its views.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <string>

class QWidget;

namespace brindlecove::ViewStyle {

// The system font at a size in layout units (already multiplied by k), which
// are drawn as pixels: a size of 13 is 13 pixels high whatever the screen's dpi.
QFont font(double size, QFont::Weight weight = QFont::Normal);
// The width of a text in that font, for the header's fitting.
double textWidth(const std::string& text, double size, bool bold);

// A text as one line: control characters (line feeds, tabs and the like) and
// the line and paragraph separators shown as spaces.
QString oneLine(const std::string& text);
// Sets a label's text as one line.
void setLine(QLabel* label, const std::string& text);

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

// A one-line label that gives way when its row is short of room: it asks for its
// text's width but may shrink to nothing, and draws its text cut with an ellipsis
// while narrower than it. `text()` stays the whole text.
class ShrinkingLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// `label`, as a `ShrinkingLabel`: for the texts of rows, bars and group headers,
// which must never make the list wider than the panel.
QLabel* shrinkingLabel(const std::string& text, double points, QFont::Weight weight, bool secondaryColour,
                       QWidget* parent = nullptr);

}  // namespace brindlecove::ViewStyle
