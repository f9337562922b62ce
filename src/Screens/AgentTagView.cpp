/*
 * A one-line label with a capsule outline painted over it, its font scaled by k.
 */
#include "Screens/AgentTagView.h"
#include "Screens/Label.h"

#include <QPainter>

namespace brindlecove {

AgentTagView::AgentTagView(const std::string& name, double k, QWidget* parent)
    : ViewStyle::Label(ViewStyle::oneLine(name), parent) {
    setFont(ViewStyle::font(10 * k, QFont::DemiBold));
    setContentsMargins(4, 1, 4, 1);
    setTone(ViewStyle::kSecondary);
}

void AgentTagView::showName(const std::optional<std::string>& name, double k) {
    if (name) {
        ViewStyle::setLine(this, *name);
        setFont(ViewStyle::font(10 * k, QFont::DemiBold));
    }
    // Without a name the old text stays in the hidden label until the next name replaces it.
    setVisible(name.has_value());
}

void AgentTagView::paintEvent(QPaintEvent* e) {
    ViewStyle::Label::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ViewStyle::secondary(this, 0.5), 1));
    // The half-pixel inset keeps the one-pixel line inside the widget. A height of 20 gives a
    // 19-high outline with a radius of 9.5, so the ends are half circles.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

}  // namespace brindlecove
