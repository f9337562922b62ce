/*
 * Creates the HUD's widgets behind plain `QWidget` pointers and fills the environment's hooks with
 * the menus, headers and window grabs that the widgets call back into. The menu hooks build their
 * entries from the record or place they are handed when called, so nothing is cached between
 * openings.
 */
#include "AppShell/HUDViews.h"

#include <QMenu>
#include <QWindow>

#include "AppShell/PanelController.h"
#include "Screens/HUDContent.h"
#include "Screens/Header.h"
#include "Screens/HUDTips.h"
#include "Screens/InteractionHooks.h"
#include "Screens/MenuBuilder.h"
#include "Screens/NewSessionPlus.h"
#include "Screens/PanelGrabs.h"
#include "Screens/ProjectHeader.h"
#include "ScreensModel/DormantMenus.h"

namespace brindlecove {

QWidget* HUDViews::content(HUDEnvironment& env) { return new HUDContent(env); }

// Does nothing when `content` is null or some other widget.
void HUDViews::refreshHeader(QWidget* content) {
    if (auto* hud = qobject_cast<HUDContent*>(content)) hud->header().refresh();
}

void HUDViews::fillPanelMenu(QWidget* content, QMenu& menu) {
    if (auto* hud = qobject_cast<HUDContent*>(content)) hud->fillPanelMenu(menu);
}

QWidget* HUDViews::showButton(double size, std::function<void()> show) { return new ShowButton(size, std::move(show)); }

// The hooks hold their own copy of `context` but refer to `env`, so `env` must stay in place for
// as long as they can be called.
void HUDViews::installHooks(HUDEnvironment& env, const MenuContext& context, Scheduler& scheduler,
                            std::function<QWidget*()> panel, std::function<void()> quit) {
    // A chosen item runs once its menu has closed, so a prompt it opens runs outside the menu.
    constexpr auto later = MenuBuilder::Run::nextTurn;
    env.hooks.sessionMenu = [context, later](QMenu& menu, const SessionRecord& r) {
        MenuBuilder::fill(menu, Menus::session(context, r), later);
    };
    env.hooks.dormantMenu = [context, later](QMenu& menu, const SessionRecord& r) {
        MenuBuilder::fill(menu, Menus::dormant(context, r), later);
    };
    env.hooks.noGroupMenu = [context, later](QMenu& menu) { MenuBuilder::fill(menu, Menus::noGroup(context), later); };
    env.hooks.noGroupPlus = [context, &env](const std::string& baseRow) -> QWidget* {
        // The choice is fixed when the button is made, while its menu is built by the callback.
        const PlusChoice choice = Menus::noGroupPlus(baseRow);
        return new NewSessionPlus([context, choice] { return Menus::plusMenu(context, choice); },
                                  Menus::plusTip(choice), env.k());
    };
    env.hooks.placeItems = [context, later](QMenu& menu, const PlaceInfo& place) {
        MenuBuilder::fill(menu, Menus::placeItems(context, place), later);
    };
    env.hooks.groupHeader = [context, &env](const ProjectRecord& group, const PlaceInfo&) -> QWidget* {
        return new ProjectHeader(context, group, env.k());
    };
    env.hooks.quit = std::move(quit);
    installInteractionHooks(env, scheduler);
    installTooltips(env, scheduler);
    installPanelGrabs(
        env, scheduler,
        [panel] {
            // The panel is asked for at each grab, so it may be created or replaced after this
            // call. No panel, or one that is not a `KeyPanel`, answers false.
            auto* window = qobject_cast<KeyPanel*>(panel ? panel() : nullptr);
            return window && window->startMove();
        },
        [panel](Qt::Edge edge) {
            auto* window = qobject_cast<KeyPanel*>(panel ? panel() : nullptr);
            return window && window->startResize(edge);
        });
    // Last, once the hooks set here and those left to the installers above have had their turn.
    requireInstalled(env.hooks);
}

}  // namespace brindlecove
