/*
 * Gives session rows their shared base: an object name made from the id, a click action passed on
 * to the glow, a context menu filled by a provider, and the choice of tint for each repaint.
 */
#include "Screens/RowWidget.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>

#include "Screens/ClickGlow.h"
#include "Screens/ViewLife.h"

namespace brindlecove {

RowWidget::RowWidget(std::string id, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), glow_(new ClickGlow(this, {})) {
    setObjectName(QString::fromStdString("row-" + id_));
    setAccessibleName(objectName());
}

void RowWidget::setAction(std::function<void()> action) {
    glow_->setAction(std::move(action));
}

void RowWidget::fillMenu(QMenu& menu) const {
    if (menu_) menu_(menu);
}

void RowWidget::contextMenuEvent(QContextMenuEvent* event) {
    // Ignoring the event lets Qt offer it to the parent widget.
    if (!menu_) {
        event->ignore();
        return;
    }
    // Built from the snapshot of this moment; owned by no row.
    ViewLife::popUp(this, menu_, event->globalPos());
}

void RowWidget::paintGlow(QPainter& painter, const QPaintEvent& event) const {
    const auto inOwnPart = [this](const QRect& r) {
        return std::any_of(ownParts_.begin(), ownParts_.end(), [&](const QWidget* part) {
            return part->isVisible() && part->geometry().contains(r);
        });
    };
    const QRegion& dirty = event.region();
    // Each dirty rectangle must lie wholly inside one visible part; one that spans two parts
    // counts as a repaint of the row. The empty region is excluded because all_of is true for it.
    const bool own =
        !ownParts_.empty() && !dirty.isEmpty() && std::all_of(dirty.begin(), dirty.end(), inOwnPart);
    glow_->paint(painter, own ? ClickGlow::Tint::kept : ClickGlow::Tint::pointer);
}

}  // namespace brindlecove
