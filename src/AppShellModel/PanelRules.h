#pragma once

// The HUD panel's decisions without a toolkit: what the show/hide actions do
// to the window model, how the panel looks in each mode, where its child
// panels go (the show button over the eye, the tooltip bubble, the undo
// toast), the live-resize rule, the room below the panel, and when a fled
// panel comes back. Screen rectangles here grow upwards (y up); frames inside
// the panel (the eye, a tip's control) have their origin at the panel's top
// left and grow downwards. The Qt layer converts its own coordinates with
// `flipped`.

#include <optional>
#include <string>
#include <variant>

#include "Kernel/Geometry.h"

namespace brindlecove {

class HUDWindow;

namespace PanelRules {

inline constexpr double kWidthInset = 6;       // the panel is this much wider than the HUD
inline constexpr double kToastGap = 6;         // between the panel and the undo toast
inline constexpr double kTipGap = 4;           // between a control and its tooltip
inline constexpr double kShowButtonMargin = 6;  // the show button's panel beyond the eye

// A rectangle mirrored between y-up and y-down coordinates (its own inverse).
constexpr Rect flipped(const Rect& r) noexcept { return {r.x, -(r.y + r.height), r.width, r.height}; }

// What showing or hiding the panel does, in order of precedence.
struct TurnInvisibleOff {
    bool operator==(const TurnInvisibleOff&) const = default;
};
struct TurnSkittishOff {
    bool operator==(const TurnSkittishOff&) const = default;
};
struct SetHidden {
    bool hidden = false;
    bool operator==(const SetHidden&) const = default;
};
using HiddenToggle = std::variant<TurnInvisibleOff, TurnSkittishOff, SetHidden>;

// The status item's left click and the H key: invisible mode off if on, else
// skittish mode off if on, else hide a visible panel or show a hidden one.
HiddenToggle hiddenToggle(bool invisible, bool skittish, bool panelVisible);
void toggleHidden(HUDWindow& window, bool panelVisible);
// A second copy's request: invisible and skittish off, shown, out of the stub.
// (Skittish goes too: where neither a tray icon nor the S key exists, starting
// the program again is the one way left to reach a panel that flees.)
void reveal(HUDWindow& window);
// The skittish introduction's text, naming only the ways out that exist here:
// the S key (its label) when it works, the tray icon when there is one, else a second start.
std::string skittishNote(const std::string& skittishKey, bool tray);
// The status menu's skittish item: nothing while the panel is not visible.
void toggleSkittish(HUDWindow& window, bool panelVisible);

// How the panel looks: faint and letting clicks through while invisible or fled.
struct Look {
    double alpha = 1;
    bool ignoresMouse = false;
    bool operator==(const Look&) const = default;
};
Look look(bool faint);

// The show button's panel, centred on the eye button: a square of the eye's
// larger side plus 6. The button inside is 6 smaller.
Rect showButtonFrame(const Rect& panel, const Rect& eye);

// The tooltip bubble of size `bubble` for a control at `control` (panel
// coordinates): below it, or above when that leaves the bounds; centred, kept
// within the bounds horizontally. No bounds: nothing limits it.
Rect tipFrame(const Rect& panel, const Rect& control, const Size& bubble, const std::optional<Rect>& bounds);

// The undo toast's origin: right edges aligned and kept within the bounds,
// 6 below the panel, or 6 above when below leaves the bounds; when neither
// fits, 6 inside the panel's bottom edge (or the bounds' bottom, if higher).
// With bounds it never leaves them.
Point toastOrigin(const Rect& panel, const Size& toast, const std::optional<Rect>& bounds);

// During a live resize the drag changes the width only.
Size willResize(const Size& proposed, const Size& current, bool liveResize);
// The HUD's width for a panel width.
constexpr double hudWidth(double panelWidth) noexcept { return panelWidth - kWidthInset; }
// The room from the panel's top edge down to the bottom of the usable screen.
std::optional<double> room(const Rect& panel, const std::optional<Rect>& screen);
// Where a panel with no saved frame puts its top-left corner.
Point firstTopLeft(const Rect& visible);

// A fled panel comes back once the mouse stayed outside it for a while.
enum class SettleStep { cancel, schedule, keep };
// At each global mouse movement while fled: inside cancels a pending return;
// outside schedules one unless one is pending.
SettleStep settleStep(bool mouseInside, bool pending);

}  // namespace PanelRules

}  // namespace brindlecove
