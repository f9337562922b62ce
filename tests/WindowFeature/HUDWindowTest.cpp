/*
 * Checks how the HUD window's state answers each operation: the new values, the number of
 * announcements on willChange and what is saved. Each window sits on an in-memory store, declared
 * first so that it outlives the window writing to it. Settings go to the store, while appearance
 * modes, room and pointing stay in the window. Row and tab changes are signalled on rowsMoved
 * instead. The last tests cover the zoom rule and the JSON form of the settings without a window.
 */
#include "WindowFeature/HUDWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WindowFeature/WindowRules.h"
#include "support/WindowFeatureFakes.h"

namespace brindlecove {
namespace {

using testing::Counter;
using testing::MemoryWindowSettings;

// One table row: the stored settings, the call, then the expected counts and result. Announcements
// and saves are counted apart because they can differ, as with resized, which gives 2 and 1.
struct Operation {
    std::string name;
    WindowSettings before;
    std::function<void(HUDWindow&)> run;
    int announcements;
    int saves;
    WindowSettings after;
};

// Starts from the defaults, so a case names only the fields that differ.
WindowSettings with(std::function<void(WindowSettings&)> edit) {
    WindowSettings s;
    edit(s);
    return s;
}

// Setting a value again still announces and saves. Expanding a panel that is already open is the
// exception in this table, with 0 and 0.
TEST(HUDWindowTest, SettingsOperations_AnnounceAndSaveAsTheyShould) {
    const WindowSettings stubbed = with([](auto& s) { s.stub = true; });
    const WindowSettings wide = with([](auto& s) { s.width = 500; });
    const std::vector<Operation> cases = {
        {"zoom by 0 at 1.0 still saves", {}, [](HUDWindow& w) { w.zoom(0); }, 1, 1, {}},
        {"zoom in", {}, [](HUDWindow& w) { w.zoom(1); }, 1, 1, with([](auto& s) { s.textScale = 1.1; })},
        {"zoom in at the top stays", with([](auto& s) { s.textScale = 2.0; }),
         [](HUDWindow& w) { w.zoom(1); }, 1, 1, with([](auto& s) { s.textScale = 2.0; })},
        {"stub on", {}, [](HUDWindow& w) { w.setStub(true); }, 1, 1, stubbed},
        {"stub on when stubbed still saves", stubbed, [](HUDWindow& w) { w.setStub(true); }, 1, 1, stubbed},
        {"toggle stub", stubbed, [](HUDWindow& w) { w.toggleStub(); }, 1, 1, {}},
        {"expand a stub", stubbed, [](HUDWindow& w) { w.expand(); }, 1, 1, {}},
        {"expand an open panel does nothing", {}, [](HUDWindow& w) { w.expand(); }, 0, 0, {}},
        {"hide", {}, [](HUDWindow& w) { w.setHidden(true); }, 1, 1, with([](auto& s) { s.hidden = true; })},
        {"unhide when shown still saves", {}, [](HUDWindow& w) { w.setHidden(false); }, 1, 1, {}},
        {"resized clears the drag, then saves",
         {},
         [](HUDWindow& w) { w.resized(400); },
         2,
         1,
         with([](auto& s) { s.width = 400; })},
        {"resized too narrow", {}, [](HUDWindow& w) { w.resized(100); }, 2, 1, with([](auto& s) {
             // 100 is raised to the narrowest width, 260. The count is 2 although no drag was
             // under way, so clearing the drag announces even when there is nothing to clear.
             s.width = 260;
         })},
        {"resized too wide", {}, [](HUDWindow& w) { w.resized(1200); }, 2, 1, with([](auto& s) {
             s.width = 900;
         })},
        {"reset size", wide, [](HUDWindow& w) { w.resetSize(); }, 1, 1, {}},
        {"reset size without a width still saves", {}, [](HUDWindow& w) { w.resetSize(); }, 1, 1, {}},
        {"skip the skittish intro", {}, [](HUDWindow& w) { w.skipSkittishIntro(); }, 1, 1, with([](auto& s) {
             s.skittishIntroOff = true;
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryWindowSettings store(c.before);
        HUDWindow window(store);
        // Attached after construction, so it counts the operation's announcements alone.
        Counter changes(window.willChange);
        c.run(window);
        EXPECT_EQ(changes.count, c.announcements);
        // An ASSERT leaves the whole test, so a wrong count keeps back() below from reading an
        // empty list, and the remaining cases do not run.
        ASSERT_EQ(static_cast<int>(store.saves.size()), c.saves);
        EXPECT_EQ(window.settings(), c.after);
        if (c.saves > 0) {
            EXPECT_EQ(store.saves.back(), c.after);
        }
    }
}

// The mode follows from the stored stub flag, and skittishIntro() is the opposite of the stored
// skittishIntroOff, which is false here by default.
TEST(HUDWindowTest, Construction_LoadsOnceAndSavesNothing) {
    MemoryWindowSettings store(WindowSettings{1.25, true, false, 300.0});
    HUDWindow window(store);
    EXPECT_EQ(store.loads, 1);
    EXPECT_TRUE(store.saves.empty());
    EXPECT_TRUE(window.stub());
    EXPECT_TRUE(window.mode().minimized());
    EXPECT_DOUBLE_EQ(window.width(), 300);
    EXPECT_TRUE(window.skittishIntro());
    // 1.25 is 12.5 tenths, which rounds up to 13; one step more makes 14.
    window.zoom(1);  // a stored 1.25 snaps to a tenth first
    EXPECT_DOUBLE_EQ(window.textScale(), 1.4);
}

// A listener must use the value it is handed, since the window still answers with the old one
// during the call. Connecting does not replay the current value, or seen would start with false.
TEST(HUDWindowTest, SettingsPublisher_GetsTheNewValueBeforeItIsStored) {
    MemoryWindowSettings store;
    HUDWindow window(store);
    std::vector<bool> seen;
    window.settingsPublisher().connect([&](const WindowSettings& next) {
        seen.push_back(next.hidden);
        EXPECT_FALSE(window.hidden());
    });
    window.setHidden(true);
    EXPECT_EQ(seen, std::vector<bool>{true});
}

// A drag outranks a chosen width, and a chosen width outranks the default of 350 times the text
// scale, here 350 * 1.2 = 420.
TEST(HUDWindowTest, Width_FollowsDragThenChosenThenScaledDefault) {
    MemoryWindowSettings store(WindowSettings{1.2, false, false, std::nullopt});
    HUDWindow window(store);
    EXPECT_FALSE(window.sized());
    EXPECT_DOUBLE_EQ(window.width(), 420);
    window.resizing(100);  // shown as given until the drag ends
    EXPECT_DOUBLE_EQ(window.width(), 100);
    window.resized(500);
    EXPECT_FALSE(window.dragging());
    EXPECT_DOUBLE_EQ(window.width(), 500);
    EXPECT_TRUE(window.sized());
    window.resizing(640);
    // This drops the chosen 500, but the drag to 640 is still under way and decides the width
    // until resized ends it.
    window.resetSize();
    EXPECT_DOUBLE_EQ(window.width(), 640);
    window.resized(640);
    EXPECT_DOUBLE_EQ(window.width(), 640);
}

// Limits are applied when a value changes, not when it is loaded, so 3.0 and 1500 are used as
// stored.
TEST(HUDWindowTest, StoredValuesOutOfBounds_StayUntilChanged) {
    MemoryWindowSettings store(WindowSettings{3.0, false, false, 1500.0});
    HUDWindow window(store);
    EXPECT_DOUBLE_EQ(window.textScale(), 3.0);
    EXPECT_DOUBLE_EQ(window.width(), 1500);
    window.zoom(-1);  // 2.9 is above the limit
    EXPECT_DOUBLE_EQ(window.textScale(), 2.0);
}

TEST(HUDWindowTest, Sizing_ScrollsOnlyWhenExpandedWithRoom) {
    MemoryWindowSettings store;
    HUDWindow window(store);
    EXPECT_EQ(window.sizing(), ListSizing(FitsContent{}));
    window.setRoom(300.0);
    EXPECT_EQ(window.sizing(), ListSizing(ScrollsWithin{300}));
    // The room of 300 is still set, but a minimized panel shows no list that could scroll.
    window.setStub(true);
    EXPECT_EQ(window.sizing(), ListSizing(FitsContent{}));
}

TEST(HUDWindowTest, SetRoomAndPoint_AnnounceOnlyChanges) {
    MemoryWindowSettings store;
    HUDWindow window(store);
    Counter changes(window.willChange);
    // No room and an empty set are the starting values, so setting them is no change. Only the
    // first 500 and the first "a" count, which makes 2.
    window.setRoom(std::nullopt);
    window.setRoom(500.0);
    window.setRoom(500.0);
    window.point({});
    window.point({"a"});
    window.point({"a"});
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(window.pointedAt(), std::set<std::string>{"a"});
    window.setTip(std::nullopt);  // assigned directly: always announces
    // The third announcement is the tip's; the eye frame changes without one.
    window.setEyeFrame({1, 2, 3, 4});
    EXPECT_EQ(changes.count, 3);
    EXPECT_TRUE(store.saves.empty());
}

// The appearance modes: each step, from a state, with the state it gives and
// how many announcements it makes.
struct ModeState {
    // Fled needs skittish, and invisible rules out both, so of the eight combinations only the
    // four named below are used.
    bool invisible, skittish, fled;
    bool operator==(const ModeState&) const = default;
};
constexpr ModeState normal{false, false, false};
constexpr ModeState invisible{true, false, false};
constexpr ModeState skittish{false, true, false};
constexpr ModeState fled{false, true, true};

struct ModeCase {
    const char* name;
    ModeState from;
    // The steps capture nothing, so a plain function pointer can hold them.
    void (*step)(HUDWindow&);
    ModeState to;
    int announcements;
};

// The order matters: setFled(true) does nothing unless the window is already skittish, so fled can
// only be reached through skittish.
void reach(HUDWindow& w, ModeState s) {
    if (s.invisible) w.setInvisible(true);
    if (s.skittish) w.setSkittish(true);
    if (s.fled) w.setFled(true);
}

// The counts depend on the setter more than on what changes: invisible on gives 3, off gives 1,
// and skittish gives 2 either way. Only setFled compares first, and gives 0 when the state stays
// as it was.
TEST(HUDWindowTest, AppearanceModes_FollowTheStateMachine) {
    const ModeCase cases[] = {
        {"invisible from normal", normal, [](HUDWindow& w) { w.setInvisible(true); }, invisible, 3},
        {"invisible from fled", fled, [](HUDWindow& w) { w.setInvisible(true); }, invisible, 3},
        {"visible from invisible", invisible, [](HUDWindow& w) { w.setInvisible(false); }, normal, 1},
        {"visible while skittish keeps skittish", skittish, [](HUDWindow& w) { w.setInvisible(false); },
         skittish, 1},
        {"skittish from normal", normal, [](HUDWindow& w) { w.setSkittish(true); }, skittish, 2},
        {"skittish from invisible", invisible, [](HUDWindow& w) { w.setSkittish(true); }, skittish, 2},
        {"skittish while fled stays fled", fled, [](HUDWindow& w) { w.setSkittish(true); }, fled, 2},
        {"not skittish from fled", fled, [](HUDWindow& w) { w.setSkittish(false); }, normal, 2},
        {"flee while skittish", skittish, [](HUDWindow& w) { w.setFled(true); }, fled, 1},
        {"flee while not skittish", normal, [](HUDWindow& w) { w.setFled(true); }, normal, 0},
        {"flee while invisible", invisible, [](HUDWindow& w) { w.setFled(true); }, invisible, 0},
        {"come back", fled, [](HUDWindow& w) { w.setFled(false); }, skittish, 1},
        {"come back when not fled", skittish, [](HUDWindow& w) { w.setFled(false); }, skittish, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryWindowSettings store;
        HUDWindow window(store);
        reach(window, c.from);
        // Stops here if the starting state was not reached, as the step would then be judged from
        // the wrong place.
        ASSERT_EQ((ModeState{window.invisible(), window.skittish(), window.fled()}), c.from);
        Counter changes(window.willChange);
        c.step(window);
        EXPECT_EQ((ModeState{window.invisible(), window.skittish(), window.fled()}), c.to);
        // Faint is the panel's look in either state, whether it was made invisible or has fled.
        EXPECT_EQ(window.faint(), c.to.invisible || c.to.fled);
        EXPECT_EQ(changes.count, c.announcements);
        EXPECT_TRUE(store.saves.empty());
    }
}

// Going invisible clears skittish and fled for good; nothing remembers them for the way back.
TEST(HUDWindowTest, InvisibleThenVisible_GivesNormalNotSkittish) {
    MemoryWindowSettings store;
    HUDWindow window(store);
    reach(window, fled);
    window.setInvisible(true);
    window.setInvisible(false);
    EXPECT_FALSE(window.skittish());
    EXPECT_FALSE(window.fled());
    EXPECT_FALSE(window.invisible());
}

// The viewport runs from 30 to 130 and both edges count as inside. rowsMoved fires when the set of
// kept rows changes, not on every report.
TEST(HUDWindowTest, RowFrames_KeepRowsWhoseMiddleIsInTheViewport) {
    MemoryWindowSettings store;
    HUDWindow window(store);
    Counter moved(window.rowsMoved);
    const HUDWindow::Frames rows = {
        {"above", {0, 0, 100, 20}},      // middle 10: above
        {"top", {0, 20, 100, 20}},       // middle 30: on the top edge
        {"inside", {500, 50, 100, 20}},  // x is not considered
        {"bottom", {0, 120, 100, 20}},   // middle 130: on the bottom edge
        {"below", {0, 131, 100, 20}},    // middle 141: below
    };
    window.report(rows);
    window.report(rows);
    EXPECT_TRUE(window.rowFrames().empty());  // no viewport yet
    EXPECT_EQ(moved.count, 0);
    // The type is spelled out to choose the overload that takes the viewport rather than the one
    // that takes the rows.
    window.report(std::optional<Rect>{Rect{0, 30, 100, 100}});
    EXPECT_EQ(moved.count, 1);
    std::vector<std::string> ids;
    for (const auto& [id, frame] : window.rowFrames()) ids.push_back(id);
    // The ids come out in alphabetical order, not from top to bottom.
    EXPECT_EQ(ids, (std::vector<std::string>{"bottom", "inside", "top"}));
    window.report(rows);
    EXPECT_EQ(moved.count, 1);
    // Losing the viewport empties the kept rows, which is a change and so fires once more.
    window.report(std::optional<Rect>{});
    EXPECT_TRUE(window.rowFrames().empty());
    EXPECT_EQ(moved.count, 2);
}

// The shown tab starts as the empty string, so the first call changes nothing. Only the moves to
// "desk" and "bin" fire, and willChange stays silent throughout.
TEST(HUDWindowTest, ShowTab_FiresOnlyOnAChange) {
    MemoryWindowSettings store;
    HUDWindow window(store);
    Counter moved(window.rowsMoved);
    Counter changes(window.willChange);
    window.show("");
    window.show("desk");
    window.show("desk");
    window.show("bin");
    EXPECT_EQ(moved.count, 2);
    EXPECT_EQ(window.showing(), "bin");
    EXPECT_EQ(changes.count, 0);
}

// Step 0 resets to 1.0 from any scale. Otherwise the scale is rounded to whole tenths, moved by
// the step and held within 0.7 and 2.0: 1.24 gives 12 + 1 = 13 tenths, and 0.1 gives 2 tenths,
// raised to 0.7.
TEST(WindowRulesTest, Zoomed_StepsByTenthsWithinBounds) {
    struct Case {
        double scale;
        int step;
        double result;
    };
    const Case cases[] = {
        {1.0, 0, 1.0},  {1.7, 0, 1.0},  {1.0, 1, 1.1},  {1.0, -1, 0.9}, {1.25, 1, 1.4},
        {1.24, 1, 1.3}, {2.0, 1, 2.0},  {0.7, -1, 0.7}, {0.8, -1, 0.7}, {3.0, -1, 2.0},
        {0.1, 1, 0.7},  {1.95, 1, 2.0}, {1.0, 5, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " by " + std::to_string(c.step));
        EXPECT_DOUBLE_EQ(WindowRules::zoomed(c.scale, c.step), c.result);
    }
    // EXPECT_DOUBLE_EQ allows a few units of rounding, so the reset is compared once more with
    // plain equality.
    EXPECT_EQ(WindowRules::zoomed(1.3, 0), 1.0);  // exactly
}

// A null counts as a missing key and takes the default, and unknown keys are ignored. One value of
// the wrong type makes the whole object unreadable, with no fallback for that field alone.
TEST(WindowSettingsTest, Json_DefaultsNullsAndWrongTypes) {
    struct Case {
        const char* text;
        std::optional<WindowSettings> read;  // none: unreadable
    };
    const Case cases[] = {
        {R"({})", WindowSettings{}},
        {R"({"textScale":1.3,"stub":true,"hidden":false,"width":410,"skittishIntroOff":true})",
         [] {
             WindowSettings s{1.3, true, false, 410.0};
             s.skittishIntroOff = true;
             return s;
         }()},
        {R"({"textScale":null,"width":null,"stub":null,"other":"x"})", WindowSettings{}},
        {R"({"textScale":"1.2"})", std::nullopt},
        {R"({"stub":1})", std::nullopt},
        {R"({"width":true})", std::nullopt},
        {R"({"hidden":"yes"})", std::nullopt},
        {R"([1,2])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = WindowSettings::fromJson(Json::parse(c.text));
        // Must stop the test on a mismatch, because value() is only meaningful for a result that
        // is ok.
        ASSERT_EQ(r.ok(), c.read.has_value());
        if (c.read) {
            EXPECT_EQ(r.value(), *c.read);
        }
    }
    // An unset width is left out of the object rather than written as null.
    EXPECT_FALSE(WindowSettings{}.toJson().contains("width"));
    const Json written = WindowSettings{1.1, false, true, 300.0}.toJson();
    EXPECT_EQ(written,
              Json::parse(
                  R"({"textScale":1.1,"stub":false,"hidden":true,"width":300.0,"skittishIntroOff":false})"));
}

}  // namespace
}  // namespace brindlecove
