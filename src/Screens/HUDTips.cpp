/*
 * Gives a control two child objects: a TooltipFilter with the text, and an event filter that
 * swallows the toolkit's own tooltip event. The installed hook runs this again for each new text,
 * so both are looked up among the control's direct children first.
 */
#include "Screens/HUDTips.h"

#include <QEvent>

#include "Screens/TooltipView.h"

namespace brindlecove {

namespace {

// Keeps the toolkit's tooltip from showing beside the HUD's bubble.
class NoToolkitTip final : public QObject {
public:
    explicit NoToolkitTip(QWidget* control) : QObject(control) {
        setObjectName("noToolkitTip");
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

}  // namespace

void setHUDTip(QWidget* control, const std::string& text, HUDWindow& window, Scheduler& scheduler) {
    if (!control) return;
    if (auto* old = control->findChild<TooltipFilter*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (old->model().text() == text) return;
        // Deleted before the new one is made, so the control has one TooltipFilter at a time.
        delete old;  // withdraws its tip
    }
    new TooltipFilter(control, text, window, scheduler);
    if (!control->findChild<QObject*>("noToolkitTip", Qt::FindDirectChildrenOnly)) new NoToolkitTip(control);
}

void installTooltips(HUDEnvironment& env, Scheduler& scheduler) {
    HUDWindow& window = env.window;
    // Window and scheduler are held by reference, so both must outlive the hook.
    env.hooks.tooltip = [&window, &scheduler](QWidget* control, const std::string& text) {
        setHUDTip(control, text, window, scheduler);
    };
}

}  // namespace brindlecove
