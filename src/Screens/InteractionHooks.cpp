/*
 * Fills the environment's row and header hooks with lambdas that attach drag and drop and wrap
 * rows for swiping. They run later, when a view calls them, and hold references to parts of `env`
 * and to the scheduler, so all of these must outlive the hooks.
 */
#include "Screens/InteractionHooks.h"

#include "Screens/RowWidget.h"
#include "Screens/SwipeView.h"

namespace brindlecove {

void installInteractionHooks(HUDEnvironment& env, Scheduler& scheduler, DragSourceFilter::Run run) {
    HUD& hud = env.hud;
    Navigation& nav = env.nav;
    DragState& drag = env.drag;
    HUDWindow& window = env.window;
    env.hooks.decorateRow = [&hud, &nav, &drag, &window, &scheduler, run](
                                RowWidget* row, const RowPlacement& placement) -> QWidget* {
        const std::string id = row->id();
        if (placement.look == RowPlacement::Look::live) reorderable(row, id, drag, hud, run);
        // The text scale goes in as a function, so the view can ask for the window's present value
        // instead of keeping the one from when the row was made.
        return new SwipeToIncinerateView(
            row, id, nav, scheduler, [&window] { return window.textScale(); },
            [&nav, &scheduler](const std::string& which, std::function<void()> then) {
                nav.slideOut({which}, std::move(then), scheduler);
            },
            [&hud](const std::string& which) { hud.eject(which); });
    };
    env.hooks.groupDrop = [&hud, &drag, run](QWidget* header, const std::string& name) {
        projectDropTarget(header, name, true, drag, hud, run);
    };
    env.hooks.noGroupDrop = [&hud, &drag](QWidget* header) { projectDropTarget(header, "", false, drag, hud); };
}

}  // namespace brindlecove
