#include "Screens/AlertBadge.h"

#include <algorithm>

#include "Screens/ViewStyle.h"

namespace brindlecove {

using ViewStyle::whole;

AlertBadge::AlertBadge(QWidget* parent) : QLabel(parent) {
    setObjectName("alertBadge");
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void AlertBadge::setCount(int count, double k) {
    setText(QString::number(count));
    setFont(ViewStyle::font(9.5 * k, QFont::Bold));
    setMinimumSize(whole(14 * k), whole(14 * k));
    setContentsMargins(whole(3.5 * k), 0, whole(3.5 * k), 0);
    setStyleSheet(QString("color: white; background: %1; border-radius: %2px;")
                      .arg(ViewStyle::red().name())
                      .arg(7 * k));
    adjustSize();
}

void AlertBadge::placeOver(const QWidget* host, double k) {
    if (!host || !parentWidget()) return;
    // Centred on the host's top-right corner, then moved 7k right and 6k up.
    const QPoint corner = host->mapTo(parentWidget(), QPoint(host->width(), 0));
    QPoint at(corner.x() + whole(7 * k) - width(), corner.y() - whole(6 * k));
    // Kept inside the view it is drawn in, which would cut it (at a large
    // text scale the first line's badges stand out above the panel's top).
    const QRect room = parentWidget()->rect();
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - height())));
    move(at);
    raise();
}

}  // namespace brindlecove
