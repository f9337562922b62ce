/*
 * Holds the panel's decisions as functions that keep no state of their own. Some compute a value
 * from rectangles and flags; others read the window's modes and call its setters. Placement
 * converts frames inside the panel, measured down from its top, to screen coordinates that grow
 * upwards by subtracting from the panel's maxY, and then applies the bounds if there are any.
 */
#include "AppShellModel/PanelRules.h"

#include <algorithm>

#include "Kernel/Config.h"
#include "WindowFeature/HUDWindow.h"

namespace brindlecove {

// A visible panel yields SetHidden{true} and a hidden one SetHidden{false}, so passing the
// visibility straight through is what makes it a toggle.
PanelRules::HiddenToggle PanelRules::hiddenToggle(bool invisible, bool skittish, bool panelVisible) {
    if (invisible) return TurnInvisibleOff{};
    if (skittish) return TurnSkittishOff{};
    return SetHidden{panelVisible};
}

void PanelRules::toggleHidden(HUDWindow& window, bool panelVisible) {
    // The step is chosen once, before the window changes, so a call does one thing: with both
    // modes on, the first call ends invisible and the next ends skittish.
    auto step = hiddenToggle(window.invisible(), window.skittish(), panelVisible);
    if (std::holds_alternative<TurnInvisibleOff>(step)) {
        window.setInvisible(false);
    } else if (std::holds_alternative<TurnSkittishOff>(step)) {
        window.setSkittish(false);
    } else {
        window.setHidden(std::get<SetHidden>(step).hidden);
    }
}

// Unlike the toggle, this clears every state in one call.
void PanelRules::reveal(HUDWindow& window) {
    if (window.invisible()) window.setInvisible(false);
    if (window.skittish()) window.setSkittish(false);
    window.setHidden(false);
    window.expand();
}

// An empty key label means the key can't be offered as a way out.
std::string PanelRules::skittishNote(const std::string& skittishKey, bool tray) {
    std::string note = "The HUD fades when your mouse is over it and comes back when you move away. ";
    if (!skittishKey.empty() && tray)
        return note + "Press " + skittishKey + " again, or use the tray icon, to turn skittish mode off.";
    if (!skittishKey.empty()) return note + "Press " + skittishKey + " again to turn skittish mode off.";
    if (tray) return note + "Use the tray icon to turn skittish mode off.";
    return note + "Start Brindlecove again to turn skittish mode off.";
}

void PanelRules::toggleSkittish(HUDWindow& window, bool panelVisible) {
    if (panelVisible) window.setSkittish(!window.skittish());
}

PanelRules::Look PanelRules::look(bool faint) {
    return faint ? Look{Config::Panel::invisibleAlpha, true} : Look{1.0, false};
}

// An eye of 20 by 16 gives a side of 26, and half of it is taken from the eye's middle on both
// axes.
Rect PanelRules::showButtonFrame(const Rect& panel, const Rect& eye) {
    const double s = std::max(eye.width, eye.height) + kShowButtonMargin;
    return {panel.minX() + eye.midX() - s / 2, panel.maxY() - eye.midY() - s / 2, s, s};
}

Rect PanelRules::tipFrame(const Rect& panel, const Rect& control, const Size& bubble,
                          const std::optional<Rect>& bounds) {
    const double w = bubble.width, h = bubble.height;
    const Rect anchor{panel.minX() + control.minX(), panel.maxY() - control.maxY(), control.width,
                      control.height};
    double y = anchor.minY() - kTipGap - h;
    if (bounds && y < bounds->minY()) y = anchor.maxY() + kTipGap;
    double x = anchor.midX() - w / 2;
    if (bounds) {
        // The right edge is applied last and wins: a bubble wider than the bounds sticks out on
        // the left.
        x = std::max(x, bounds->minX());
        x = std::min(x, bounds->maxX() - w);
    }
    return {x, y, w, h};
}

// With panel and bounds both from 0 to 900 and a toast 40 high, below gives -46, above gives 906
// and would end at 946, so y becomes 6.
Point PanelRules::toastOrigin(const Rect& panel, const Size& toast, const std::optional<Rect>& bounds) {
    double x = panel.maxX() - toast.width;
    double y = panel.minY() - kToastGap - toast.height;
    if (bounds) {
        x = std::max(x, bounds->minX());
        x = std::min(x, bounds->maxX() - toast.width);
        if (y < bounds->minY()) y = panel.maxY() + kToastGap;
        // Neither below nor above has room (a panel as tall as the screen):
        // over the panel, just inside its bottom edge or the screen's,
        // whichever is higher, so its Undo can always be clicked.
        if (y + toast.height > bounds->maxY()) y = std::max(panel.minY(), bounds->minY()) + kToastGap;
        // The bottom edge has the last word, for a toast taller than the bounds.
        y = std::min(y, bounds->maxY() - toast.height);
        y = std::max(y, bounds->minY());
    }
    return {x, y};
}

Size PanelRules::willResize(const Size& proposed, const Size& current, bool liveResize) {
    return liveResize ? Size{proposed.width, current.height} : proposed;
}

// Measured from the top edge, so it includes the panel's own height: top 880 over a screen bottom
// of 40 gives 840.
std::optional<double> PanelRules::room(const Rect& panel, const std::optional<Rect>& screen) {
    if (!screen) return std::nullopt;
    return panel.maxY() - screen->minY();
}

Point PanelRules::firstTopLeft(const Rect& visible) {
    return {visible.maxX() - Config::Panel::firstInset.width, visible.maxY() - Config::Panel::firstInset.height};
}

// A pending return is kept rather than restarted, so continued movement outside doesn't put it
// off.
PanelRules::SettleStep PanelRules::settleStep(bool mouseInside, bool pending) {
    if (mouseInside) return SettleStep::cancel;
    return pending ? SettleStep::keep : SettleStep::schedule;
}

}  // namespace brindlecove
