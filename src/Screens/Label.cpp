/*
 * Draws a line of text at a tone, handing the work to QLabel when the tone is primary and the text
 * fits, and painting it here otherwise. The setters store a value and ask for a repaint; colour
 * and cut are worked out at each paint.
 */
#include "Screens/Label.h"

#include <QFontMetrics>
#include <QPainter>

namespace brindlecove::ViewStyle {

Label* styled(Label* l, double points, QFont::Weight weight, bool secondaryColour) {
    l->setFont(font(points, weight));
    l->setTone(secondaryColour ? kSecondary : kPrimary);
    return l;
}

Label::Label(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Left to detect the format itself, QLabel would take a text such as `<b>x</b>` for markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void Label::setTone(double tone) {
    if (tone == tone_) return;
    tone_ = tone;
    update();
}

void Label::setShrinks(bool shrinks) {
    if (shrinks == shrinks_) return;
    shrinks_ = shrinks;
    // The flag changes the minimum width, so the layout has to ask again.
    updateGeometry();
    update();
}

QSize Label::minimumSizeHint() const {
    const QSize natural = QLabel::minimumSizeHint();
    return shrinks_ ? QSize(0, natural.height()) : natural;
}

void Label::paintEvent(QPaintEvent* event) {
    const QRect room = contentsRect();
    const QFontMetrics metrics(font());
    const bool cut = shrinks_ && metrics.horizontalAdvance(text()) > room.width();
    if (tone_ == kPrimary && !cut) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setPen(tone(this, tone_));
    p.drawText(room, static_cast<int>(alignment()), cut ? metrics.elidedText(text(), Qt::ElideRight, room.width()) : text());
}

Label* label(const std::string& text, double points, QFont::Weight weight, bool secondaryColour,
              QWidget* parent) {
    return styled(new Label(oneLine(text), parent), points, weight, secondaryColour);
}

}  // namespace brindlecove::ViewStyle
