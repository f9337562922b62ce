#include "Screens/InteractionHooks.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QResizeEvent>

#include "Screens/DragViews.h"
#include "Screens/SessionRow.h"
#include "Screens/SwipeView.h"

namespace brindlecove {

SlotFrame::SlotFrame(QWidget* row, QWidget* parent) : QWidget(parent), row_(row) {
    row_->setParent(this);
    auto* clear = new QGraphicsOpacityEffect(row_);
    clear->setOpacity(0);
    row_->setGraphicsEffect(clear);
}

QSize SlotFrame::sizeHint() const {
    return row_->sizeHint();
}

void SlotFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSlot(p, QRectF(rect()), palette().color(QPalette::Highlight));
}

void SlotFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    row_->setGeometry(rect());
}

void installInteractionHooks(HUDEnvironment& env, Scheduler& scheduler) {
    HUD& hud = env.hud;
    Navigation& nav = env.nav;
    DragState& drag = env.drag;
    HUDWindow& window = env.window;
    env.hooks.decorateRow = [&hud, &nav, &drag, &window, &scheduler](
                                RowWidget* row, const RowPlacement& placement) -> QWidget* {
        const std::string id = row->id();
        if (placement.slot) {
            auto* frame = new SlotFrame(row);
            slotDropTarget(frame, drag, hud);
            return frame;
        }
        reorderable(row, id, drag, hud);
        return new SwipeToIncinerateView(
            row, id, nav, scheduler, [&window] { return window.textScale(); },
            [&nav, &scheduler](const std::string& which, std::function<void()> then) {
                nav.slideOut({which}, std::move(then), scheduler);
            },
            [&hud](const std::string& which) { hud.eject(which); });
    };
    env.hooks.noGroupDrop = [&hud, &drag](QWidget* header) {
        projectDropTarget(header, "", false, drag, hud);
    };
}

}  // namespace brindlecove
