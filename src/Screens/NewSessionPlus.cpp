/*
 * A small round button that opens a menu of entries below itself when pressed. Its look is painted
 * here in full, from the hover flag kept by the enter and leave events and from the button's
 * width, which `setScale` fixes.
 */
#include "Screens/NewSessionPlus.h"

#include <QMenu>
#include <QPainter>
#include <cmath>

#include "Screens/MenuBuilder.h"
#include "Screens/ViewStyle.h"

namespace brindlecove {

NewSessionPlus::NewSessionPlus(Entries entries, const std::string& tip, double k, QWidget* parent)
    : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setText(QStringLiteral("+"));
    setScale(k);
    setEntries(std::move(entries), tip);
    // Connected to the press, not the click, so the menu opens as the mouse button goes down.
    connect(this, &QToolButton::pressed, this, [this] { openMenu(); });
}

void NewSessionPlus::setEntries(Entries entries, const std::string& tip) {
    entries_ = std::move(entries);
    setToolTip(QString::fromStdString(tip));
}

// At a scale of 1.5 the side is 33 and the font 18 points.
void NewSessionPlus::setScale(double k) {
    const int side = static_cast<int>(std::lround(22 * k));
    setFixedSize(side, side);
    setFont(ViewStyle::font(12 * k, QFont::DemiBold));
}

QMenu* NewSessionPlus::openMenu() {
    shown_ = MenuBuilder::popUp(entries(), mapToGlobal(QPoint(0, height())), this);
    // The open menu takes the mouse, so the release may not reach the button, which would then
    // stay down.
    setDown(false);
    return shown_;
}

void NewSessionPlus::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QToolButton::enterEvent(event);
}

void NewSessionPlus::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QToolButton::leaveEvent(event);
}

void NewSessionPlus::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    if (hovered_) {
        QColor fill = primary;
        fill.setAlphaF(0.16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
    }
    // The plus symbol, painted: two strokes a little over half the button's size.
    const double k = width() / 22.0;
    const double arm = 5.5 * k;
    // The stroke is never thinner than one pixel: at a scale of 0.5 it would be 0.85 and is drawn
    // at 1.
    QPen pen(hovered_ ? primary : palette().color(QPalette::PlaceholderText), std::max(1.0, 1.7 * k),
             Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const QPointF c = QRectF(rect()).center();
    painter.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
    painter.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
}

}  // namespace brindlecove
