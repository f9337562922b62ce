/*
 * Draws one line of text on a rounded, slightly translucent bubble whose size hint follows the
 * text. Measuring and painting share the same font and padding, so a change to either reaches
 * both. A new text only asks for a new layout and a repaint; whoever places the bubble gives it
 * its size.
 */
#include "Screens/TooltipBubble.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "Screens/ViewStyle.h"

namespace brindlecove {

namespace {

constexpr double kFontPoints = 12;  // in pixels, not scaled with the HUD's text
constexpr double kPadX = 7;
constexpr double kPadY = 3;
constexpr double kRadius = 4;
constexpr double kBorder = 0.5;

QFont bubbleFont(const QWidget&) {
    return ViewStyle::font(kFontPoints);
}

}  // namespace

TooltipBubble::TooltipBubble(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    // Mouse events go to what lies beneath, as if the bubble were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TooltipBubble::setText(const QString& text) {
    text_ = text;
    updateGeometry();
    update();
}

QSize TooltipBubble::sizeHint() const {
    // The text at its ideal size: never wrapped or cut.
    const QFontMetricsF metrics(bubbleFont(*this));
    const QSizeF text = metrics.size(Qt::TextSingleLine, text_);
    // Rounded up so that a fraction of a pixel never cuts the text: a width of 40.2 makes 54.2
    // with both pads, so 55.
    return QSize(static_cast<int>(std::ceil(text.width() + 2 * kPadX)),
                 static_cast<int>(std::ceil(text.height() + 2 * kPadY)));
}

void TooltipBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, kRadius, kRadius);
    // The regular material: the window colour, a little translucent.
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.92f);
    p.fillPath(shape, fill);
    // The border just inside the edge.
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15f);
    QPainterPath inner;
    // A pen is centred on its path: moved in by 0.25, the half-pixel line covers 0 to 0.5 from the
    // edge, and the radius drops to 3.75 to keep the corners concentric.
    const double inset = kBorder / 2;
    inner.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), kRadius - inset, kRadius - inset);
    p.setPen(QPen(line, kBorder));
    p.drawPath(inner);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(bubbleFont(*this));
    p.drawText(bounds.adjusted(kPadX, kPadY, -kPadX, -kPadY), Qt::AlignCenter | Qt::TextSingleLine,
               ViewStyle::oneLine(text_.toStdString()));
}

}  // namespace brindlecove
