/*
 * Draws a star and an attention count into the system tray and turns clicks on it into a callback
 * or a freshly built menu. A new count becomes title text, and just a changed text is counted and
 * redrawn. Without a tray the icon pointer stays null, so drawing is skipped while the title, tool
 * tip and menu keep working.
 */
#include "AppShell/StatusItem.h"

#include "Screens/MenuBuilder.h"
#include "Screens/ViewStyle.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSystemTrayIcon>
#include <cmath>

namespace brindlecove {

void StatusMenuView::fill(QMenu& menu, const StatusMenuItems& items) {
    MenuBuilder::fill(menu, items, MenuBuilder::Run::nextTurn);
}

StatusItem::StatusItem(std::function<void()> leftClick, std::function<StatusMenuItems()> menu)
    : leftClick_(std::move(leftClick)), menu_(std::move(menu)) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(this);
        tray_->setToolTip(toolTip_);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
            // Other reasons, such as a double or middle click, do nothing.
            if (why == QSystemTrayIcon::Trigger) click(false);
            if (why == QSystemTrayIcon::Context) click(true);
        });
        repaint();
        tray_->show();
    }
}

StatusItem::~StatusItem() = default;

void StatusItem::show(int unread) {
    QString text = QString::fromStdString(StatusMenu::countTitle(unread));
    if (text == title_) return;
    title_ = text;
    ++changes_;
    repaint();
}

void StatusItem::setToolTip(const std::string& tip) {
    toolTip_ = QString::fromStdString(tip);
    if (tray_) tray_->setToolTip(toolTip_);
}

void StatusItem::click(bool right) {
    if (!right) {
        if (leftClick_) leftClick_();
        return;
    }
    std::unique_ptr<QMenu> menu = buildMenu();
    // Blocks in its own event loop until the menu closes; the menu is destroyed on return.
    menu->exec(QCursor::pos());
}

std::unique_ptr<QMenu> StatusItem::buildMenu() const {
    auto menu = std::make_unique<QMenu>();
    menu->setToolTipsVisible(true);
    StatusMenuView::fill(*menu, menu_ ? menu_() : StatusMenuItems{});
    return menu;
}

void StatusItem::repaint() {
    if (!tray_) return;
    // A four-pointed star, then the count in bold red.
    const int h = 22;
    // 22 pixels for the star alone; a two-character title gives 22 + 16 + 4 = 42.
    const int w = title_.isEmpty() ? h : h + 8 * int(title_.size()) + 4;
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath star;
    const QPointF c(h / 2.0, h / 2.0);
    const double r = h / 2.0 - 2, in = r * 0.28;
    for (int i = 0; i < 8; ++i) {
        // Eight points 45 degrees apart, starting straight up (y grows downwards): even ones at
        // radius 9, odd ones at 2.52, which makes four tips.
        const double a = i * 3.14159265358979 / 4 - 3.14159265358979 / 2;
        const double d = i % 2 == 0 ? r : in;
        QPointF pt(c.x() + d * std::cos(a), c.y() + d * std::sin(a));
        if (i == 0) star.moveTo(pt); else star.lineTo(pt);
    }
    star.closeSubpath();
    p.fillPath(star, QColor(0x40, 0x40, 0x40));
    if (!title_.isEmpty()) {
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(14);
        p.setFont(font);
        p.setPen(ViewStyle::red());
        p.drawText(QRect(h, 0, w - h, h), Qt::AlignVCenter | Qt::AlignLeft, title_);
    }
    // The painter must let go of the pixmap before it is copied into the icon.
    p.end();
    tray_->setIcon(QIcon(pixmap));
}

}  // namespace brindlecove
