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

// A one-line label whose colour is its current palette's text colour at a
// tone, looked up each time it is drawn: a change of the application's
// palette (Dark at run time) reaches it with nothing to rebuild.
class Label : public QLabel {
public:
    explicit Label(const QString& text = {}, QWidget* parent = nullptr);
    void setTone(double tone);
    double toneOf() const noexcept { return tone_; }
    // A shrinking label asks for its text's width but may shrink to nothing,
    // drawing its text cut at its end with an ellipsis while narrower than it.
    void setShrinks(bool shrinks);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double tone_ = kPrimary;
    bool shrinks_ = false;
};

// A one-line label in a font, in the secondary tone when asked.
Label* label(const std::string& text, double points, QFont::Weight weight, bool secondaryColour,
              QWidget* parent = nullptr);

// A `Label` that shrinks, for the texts of rows, bars, group headers and the
// header's hint, which must never make the panel wider. `text()` stays the whole text.
class ShrinkingLabel : public Label {
public:
    explicit ShrinkingLabel(const QString& text = {}, QWidget* parent = nullptr);
};

Label* shrinkingLabel(const std::string& text, double points, QFont::Weight weight, bool secondaryColour,
                       QWidget* parent = nullptr);

// Holds one label over its whole frame and stands in the layout for it, with the label's
// sizes and policy, so that a text that changes often (a running time) repaints the label
// alone: the label's layout requests end at the box and nothing around it is laid out
// again. The layout keeps the label's sizes from its last pass until `relayout`.
class LabelBox : public QWidget {
public:
    // Takes `label` in as its child.
    explicit LabelBox(QLabel* label, QWidget* parent = nullptr);
    QLabel* label() const noexcept { return label_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Asks the layout for the label's sizes now (after a change that may move things).
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
};

}  // namespace brindlecove::ViewStyle
