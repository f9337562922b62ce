#pragma once

// The header's decisions, apart from any toolkit: each tab's label, number,
// badge and status summary, which tabs fit beside the three buttons and
// which go under "More", what selecting a tab does, and the buttons' hints.
// Text widths come from a measure the caller supplies (the toolkit's font
// metrics in the views, a table in tests).

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Snapshot.h"
#include "ScreensModel/Navigation.h"
#include "WindowFeature/HUDWindow.h"
#include "WindowFeature/HotKeyHints.h"

namespace brindlecove {

namespace TabStatus {
enum class Kind { unread, waiting, working, shell };
inline constexpr Kind allCases[] = {Kind::unread, Kind::waiting, Kind::working, Kind::shell};
// The width of a kind's mark, in points, never scaled.
double markWidth(Kind kind) noexcept;
// The state a kind's mark is drawn with, and whether it is the unread mark.
const char* markState(Kind kind) noexcept;
struct Count {
    Kind kind;
    int count = 0;
    bool operator==(const Count&) const = default;
};
// Live, not ambient records by kind (unread or flagged first), zero counts left out.
std::vector<Count> counts(const std::vector<SessionRecord>& records);
}  // namespace TabStatus

namespace TabBadges {
// The place's need keys not yet acknowledged there.
int unseen(const Snapshot& snapshot, const std::map<PlaceID, Navigation::Keys>& acknowledged,
           const PlaceID& place);
}  // namespace TabBadges

// The width of a text in the system font at a point size, regular or semibold.
using TextMeasure = std::function<double(const std::string& text, double pointSize, bool bold)>;

namespace TabFit {
// Rounded up to a whole point, at 13k.
double width(const std::string& text, bool bold, double k, const TextMeasure& measure);
double summaryWidth(const std::vector<TabStatus::Count>& summary, double k, const TextMeasure& measure);

struct Fit {
    std::vector<std::size_t> shown;   // ascending
    std::vector<std::size_t> hidden;  // ascending; under "More"
    bool more() const noexcept { return !hidden.empty(); }
};
// The "More" button's width: its title's, rounded up, and 14k.
double moreWidth(double k, const TextMeasure& measure);
// Which tabs show in `room`, beside a "More" button `moreWidth` wide when some do not.
Fit fit(const std::vector<double>& widths, std::optional<std::size_t> selected, double room, double moreWidth);
}  // namespace TabFit

namespace HeaderHints {
inline constexpr const char* more = "More";
// The texts offering only the hot keys that work (every key when `keys` is none), each key
// written by `HotKeyHints::keyText`:
// "Invisible  Ctrl+Alt+Super+I  ·  Right-click: Skittish  Ctrl+Alt+Super+S".
std::string eyeTip(const HotKeyHints* keys);
// "Hide to tray  Ctrl+Alt+Super+H", shown only where a tray can bring the panel back.
std::string hideTip(const HotKeyHints* keys);
// "Skittish mode  Ctrl+Alt+Super+S".
std::string skittishTitle(const HotKeyHints* keys);
// "Minimize  Ctrl+Alt+Super+M" or "Expand  Ctrl+Alt+Super+M".
std::string stub(const PanelMode& mode, const HotKeyHints* keys);
// "hare" while skittish, else "eye.slash".
const char* eyeSymbol(bool skittish) noexcept;
inline constexpr const char* hideSymbol = "menubar.arrow.up.rectangle";
}  // namespace HeaderHints

// One tab as drawn.
struct TabModel {
    PlaceInfo place;
    std::string title;
    int count = 0;
    bool on = false;
    int alert = 0;
    std::vector<TabStatus::Count> summary;
};

// The header's rules over the current models.
class HeaderRules {
public:
    HeaderRules(const Snapshot& snapshot, const Navigation& nav, const HUDWindow& window, double k,
                TextMeasure measure)
        : snapshot_(snapshot), nav_(nav), window_(window), k_(k), measure_(std::move(measure)) {}

    // "Desk 3", or the title alone for a place without rows.
    std::string label(const PlaceInfo& place) const;
    // The tab is selected and its list is on screen.
    bool seeing(const Navigation::Tab& tab) const;
    int unseen(const PlaceID& place) const;
    // The Desk's status summary while the panel is minimized; else empty.
    std::vector<TabStatus::Count> summary(const PlaceID& place) const;
    double tabWidth(const PlaceInfo& place, bool on) const;
    TabModel tab(const PlaceInfo& place) const;

    struct Layout {
        std::vector<TabModel> shown;
        std::vector<PlaceInfo> hidden;  // under "More", in place order
        int moreAlert = 0;              // unseen needs of the hidden places
    };
    Layout layout() const;

private:
    const Snapshot& snapshot_;
    const Navigation& nav_;
    const HUDWindow& window_;
    double k_;
    TextMeasure measure_;
};

// A tab's click: folds the panel when the tab is the one on screen, else
// selects it and opens the panel.
void selectTab(const PlaceInfo& place, Navigation& nav, HUDWindow& window);

// The eye button's click: skittish with Option held, else invisible.
void eyeClicked(bool optionHeld, HUDWindow& window);

}  // namespace brindlecove
