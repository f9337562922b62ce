#pragma once

// What the companion overlay shows at one update, without a toolkit: which
// notices get a speech bubble (the first three active ones), where each bubble
// goes (beside its row when the row is in view, else beside the header's eye
// with its place named), how far each pointer bends, where the home lantern
// sits and whether it shows, which rows are pointed at, and the log text. The
// geometry rules are `CompanionLayout`; screen rectangles grow upwards, frames
// inside the HUD grow downwards from its top left.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CompanionSubsystem/Notice.h"
#include "Core/Snapshot.h"
#include "Kernel/Geometry.h"
#include "Kernel/Json.h"

namespace brindlecove {

namespace CompanionPlanning {

// Where the home sits relative to the HUD panel: x from the panel's left edge,
// y down from the panel's top to the home's top.
inline constexpr Point kDefaultHome{-52, 0};
inline constexpr const char* kHomeKey = "companionHome";

// The stored offset: an array of at least two numbers; anything else is the default.
Point homeOffset(const std::optional<Json>& stored);
Json storedHome(const Point& offset);

struct Inputs {
    bool hidden = false;  // mode off, panel not visible, faint, or in its stub
    std::vector<Notice> notices;
    Snapshot snapshot;
    Rect panel;              // the HUD panel's screen frame
    double screenMinX = 0;   // of the panel's screen's visible frame; 0 with no screen
    std::map<std::string, Rect> rowFrames;
    std::string showing;     // the raw id of the shown place
    Rect eye;
    Point homeOffset = kDefaultHome;
    // The fitted sizes of a bubble's content and of the home's.
    std::function<Size(const std::string& label, const std::string& line, bool pointsRight)> speechSize;
    std::function<Size(std::size_t more)> homeSize;
};

struct Bubble {
    Notice notice;
    std::string label;
    std::string key;  // label | line | side: the content is re-made only when it changes
    std::optional<PlaceID> place;  // the record's place when planned
    bool atRow = false;
    Rect frame;   // the window's frame, grown for the pointer's bend
    double rise = 0;
};

struct Plan {
    bool hidden = true;
    bool pointsRight = false;
    std::size_t more = 0;
    Rect home;
    bool homeVisible = false;
    std::vector<Bubble> bubbles;  // top to bottom
    std::set<std::string> pointedAt;
    std::string shown;  // the log text: newest first, "<title> @row" or "<title> @home", joined by ", "
};

// The row frame of a session when it can be pointed at, or none.
std::optional<Rect> rowOf(const Inputs& in, const std::string& session);
Plan plan(const Inputs& in);
// The log line for a change of the shown text.
std::string logLine(const std::string& shown);

}  // namespace CompanionPlanning

}  // namespace brindlecove
