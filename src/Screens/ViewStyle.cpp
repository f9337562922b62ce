/*
 * Supplies the fonts, colours, symbols and one-line texts the HUD's views draw with, and the clock
 * and text measure its environment falls back on. Widths are measured through the same font() and
 * oneLine() that views can draw with, so measured and drawn text agree. Text tones follow the
 * current palette, while the named colours are fixed.
 */
#include "Screens/ViewStyle.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <algorithm>
#include <map>

#include "Screens/HUDEnvironment.h"

namespace brindlecove {

double HUDEnvironment::time() const {
    // A clock set in `now` wins; otherwise this is wall-clock time, which can jump when the
    // system's time is changed.
    if (now) return now();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

TextMeasure HUDEnvironment::textMeasure() const { return measure ? measure : TextMeasure(ViewStyle::textWidth); }

namespace ViewStyle {

QFont font(double size, QFont::Weight weight) {
    QFont f = QApplication::font();
    // Rounding an infinity or a NaN to a long has no defined result, so those become 1 beforehand.
    const long pixels = std::isfinite(size) ? std::lround(size) : 1;
    // Qt refuses a pixel size of zero or less, hence the lower bound: 12.5 gives 13, and -3 gives
    // 1.
    f.setPixelSize(static_cast<int>(std::clamp(pixels, 1L, 1000L)));
    f.setWeight(weight);
    return f;
}

double textWidth(const std::string& text, double size, bool bold) {
    return QFontMetricsF(font(size, bold ? QFont::DemiBold : QFont::Normal)).horizontalAdvance(oneLine(text));
}

namespace {
// The embedding, override and isolate controls would reorder what follows
// them ("a\u202Eevil" drawn reversed), so a title can not pass for another;
// the plain direction marks (U+200E, U+200F) reorder nothing and stay.
bool reordersText(char16_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }
}  // namespace

QString oneLine(const std::string& text) {
    QString out = QString::fromStdString(text);
    // Replaced one for one, so the length stays the same: "a\tb\n" becomes "a b ".
    for (QChar& c : out) {
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029) ||
            reordersText(c.unicode()))
            c = QLatin1Char(' ');
    }
    return out;
}

void setLine(QLabel* label, const std::string& text) {
    if (label) label->setText(oneLine(text));
}

QColor tone(const QWidget* w, double tone) {
    QColor c = w ? w->palette().color(QPalette::WindowText) : QApplication::palette().color(QPalette::WindowText);
    // Scales the palette's own alpha instead of replacing it: a text colour at 0.8 with a tone of
    // 0.5 comes to 0.4.
    c.setAlphaF(static_cast<float>(c.alphaF() * tone));
    return c;
}

QColor secondary(const QWidget* w, double opacity) { return tone(w, kSecondary * opacity); }

QColor red() { return QColor(255, 59, 48); }
QColor orange() { return QColor(255, 149, 0); }
QColor green() { return QColor(52, 199, 89); }
QColor blue() { return QColor(0, 122, 255); }
QColor gray() { return QColor(142, 142, 147); }

QString symbol(const std::string& name) {
    static const std::map<std::string, QString> glyphs{
        {"eye.slash", QString::fromUtf8("\u25CE")},
        {"eye.fill", QString::fromUtf8("\u25C9")},
        {"hare", QString::fromUtf8("\u00BB")},
        {"menubar.arrow.up.rectangle", QString::fromUtf8("\u2912")},
        {"minus", QString::fromUtf8("\u2212")},
        {"chevron.down", QString::fromUtf8("\u2304")},
        {"chevron.right", QString::fromUtf8("\u203A")},
        {"power", QString::fromUtf8("\u233D")},
        {"terminal.fill", QString::fromUtf8("\u276F")},
        {"sparkles", QString::fromUtf8("\u2726")},
    };
    // A name without a glyph comes back as its own text, so the view shows the word and not a
    // blank.
    auto it = glyphs.find(name);
    return it == glyphs.end() ? QString::fromStdString(name) : it->second;
}

}  // namespace ViewStyle
}  // namespace brindlecove
