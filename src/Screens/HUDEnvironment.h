#pragma once

// What every HUD view is given: the shared models, the clock and text
// measure, and the hooks through which the other HUD pieces (menus, swipe,
// drag and drop, group headers, new-session controls) join the views built
// here. A hook that a gesture needs is required once the hooks are installed
// (`requireInstalled`); the others have a stand-in when left empty. The views'
// own tests build environments with only the hooks they need.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Ledger.h"
#include "ScreensModel/DragState.h"
#include "ScreensModel/HUD.h"
#include "ScreensModel/HeaderRules.h"
#include "ScreensModel/Navigation.h"
#include "ScreensModel/PlaceSections.h"
#include "WindowFeature/HUDWindow.h"

class QMenu;
class QWidget;

namespace brindlecove {

class RowWidget;

// Required: sessionMenu, dormantMenu, placeItems, decorateRow, groupHeader, groupDrop,
// noGroupPlus, noGroupMenu, noGroupDrop, movesPanel, widthGrip, tooltip.
struct ScreensHooks {
    // Items of a live row's context menu ("Mark unread", eject, move, group...).
    std::function<void(QMenu&, const SessionRecord&)> sessionMenu;
    // Items of a dormant row's context menu, in order: eject, divider, "Rename…",
    // branch, divider, "Move to", "Group".
    std::function<void(QMenu&, const SessionRecord&)> dormantMenu;
    // A place's clear items; used by the panel menu and each tab's menu.
    std::function<void(QMenu&, const PlaceInfo&)> placeItems;
    // Wraps or decorates a row of the list once, when it is made (swipe,
    // drag and drop); returns the widget to insert (the row itself when
    // nothing wraps it). Not called for the ambient rows nor for the dragged
    // row's visiting copy.
    std::function<QWidget*(RowWidget* row, const RowPlacement& placement)> decorateRow;
    // The header of a group's section; a plain title when empty. Made once
    // per group name; the list keeps it and updates it in place.
    std::function<QWidget*(const ProjectRecord& group, const PlaceInfo& place)> groupHeader;
    // Makes a group's header take dropped sessions and drag its group.
    std::function<void(QWidget* header, const std::string& name)> groupDrop;
    // The "+" of the "No group" header, starting from the base row's folder.
    std::function<QWidget*(const std::string& baseRow)> noGroupPlus;
    // Items of the "No group" header's menu (group eject with no group, new group).
    std::function<void(QMenu&)> noGroupMenu;
    // Makes the "No group" drop header take drops (the empty group name).
    std::function<void(QWidget* dropHeader)> noGroupDrop;
    // Makes a widget move the panel when dragged (the header's background, a tab).
    std::function<void(QWidget* area)> movesPanel;
    // The width grip over the panel's left edge, given the content view's grip calls.
    std::function<QWidget*(QWidget* parent, std::function<double()> width, std::function<void(double)> drag,
                           std::function<void(double)> end)>
        widthGrip;
    // The grip over the panel's right edge (it only starts the window system's resize); none when empty.
    std::function<QWidget*(QWidget* parent)> edgeGrip;
    // Quits the application ("Quit Brindlecove"); the Qt application quits when empty.
    std::function<void()> quit;
    // Whether Option (Alt) is held; the keyboard's modifiers when empty.
    std::function<bool()> optionHeld;
    // Gives a control the HUD's own tooltip with this text (the bubble after the
    // pointer rests 0.6 seconds); called again whenever the text may have
    // changed. The toolkit's tooltip shows when empty.
    std::function<void(QWidget* control, const std::string& text)> tooltip;
    // Which global hot keys work: texts offer only those (every key when none).
    const HotKeyHints* hotKeys = nullptr;
    // Whether the panel may be hidden: something outside it (a tray icon)
    // brings it back. The hide controls are left out otherwise; true when empty.
    std::function<bool()> canHide;
    // Fills a menu with the status item's menu. Without a tray nothing else
    // reaches it, so the panel's own menu carries it then; left out when empty.
    std::function<void(QMenu&)> statusItems;

    // The names of the required hooks that are empty, in declaration order.
    std::vector<std::string_view> missing() const;
};

// Called once the hooks are installed: a required hook left empty would leave its gesture
// dead without a trace. That is a programming error: an assertion in debug builds (so in
// the tests); in a release build one line on standard error names each missing hook and the
// gesture stays out.
void requireInstalled(const ScreensHooks& hooks);

// Per-place state of the list's views that outlives one drawing of the list.
struct ListMemory {
    std::map<PlaceID, bool> ambientOpen;
    std::map<PlaceID, PlaceBarState> bars;
    std::map<PlaceID, unsigned> barGeneration;  // a bar's timeout acts only on its own generation
    // How long a bar's confirmation waits for its second click, in milliseconds.
    int barConfirmWait = 4000;
};

struct HUDEnvironment {
    HUD& hud;
    HUDWindow& window;
    Navigation& nav;
    DragState& drag;
    ScreensHooks hooks = {};
    // Seconds since 1970; the system clock when empty.
    std::function<double()> now = {};
    // The system font's widths; the Qt font metrics when empty.
    TextMeasure measure = {};
    ListMemory memory = {};
    // Goes with the environment: work that may outlive every view (a timer) holds
    // a weak copy and touches the environment only while it locks.
    std::shared_ptr<const bool> life = std::make_shared<const bool>(true);

    double k() const { return window.textScale(); }
    double time() const;
    TextMeasure textMeasure() const;
};

}  // namespace brindlecove
