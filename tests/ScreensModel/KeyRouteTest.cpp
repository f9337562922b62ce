/*
 * Checks how a key event is turned into one of four routes: swallow, pass, undo or zoom with a
 * step. The decision depends on nothing but the key direction, the Command and Control states and
 * the characters, so one table can cover it. A separate test makes sure that equality looks at the
 * zoom step, since the table would otherwise accept a zoom in the wrong direction.
 */
#include "ScreensModel/KeyRoute.h"

#include <gtest/gtest.h>

namespace brindlecove {
namespace {

struct Case {
    bool down, command, control;
    // Empty for an event that carries no characters, which is a case of its own in the table.
    std::optional<std::string> characters;
    KeyRoute route;
};

// Names the failing row by its inputs, for example: down cmd "z". The table rows have no titles of
// their own.
std::string describe(const Case& c) {
    return std::string(c.down ? "down" : "up") + (c.command ? " cmd" : "") + (c.control ? " ctrl" : "") +
           " " + (c.characters ? "\"" + *c.characters + "\"" : "none");
}

TEST(KeyRouteTest, Route_FollowsTheTable) {
    const auto swallow = KeyRoute::swallow();
    const auto pass = KeyRoute::pass();
    const auto undo = KeyRoute::undo();
    // Command decides first for keys other than z: "." with both modifiers zooms, but with Control
    // alone it is swallowed. Matching is on the whole string, so ".." passes although "." zooms.
    // Key-up of z is swallowed and not passed, so the second half of an undo keystroke goes no
    // further.
    const Case cases[] = {
        // No Command, no Control: everything is swallowed.
        {true, false, false, "a", swallow},
        {true, false, false, "z", swallow},
        {false, false, false, "z", swallow},
        {true, false, false, std::nullopt, swallow},
        // Z with Command or Control: undo on key-down, swallowed on key-up.
        {true, true, false, "z", undo},
        {true, false, true, "z", undo},
        {true, true, true, "z", undo},
        {false, true, false, "z", swallow},
        {false, false, true, "z", swallow},
        // Shift makes it "Z": no undo.
        {true, true, false, "Z", pass},
        {false, true, false, "Z", pass},
        // Zoom keys on key-down with Command.
        {true, true, false, ".", KeyRoute::zoom(1)},
        {true, true, false, ">", KeyRoute::zoom(1)},
        {true, true, false, "=", KeyRoute::zoom(1)},
        {true, true, false, "+", KeyRoute::zoom(1)},
        {true, true, true, ".", KeyRoute::zoom(1)},
        {true, true, false, ",", KeyRoute::zoom(-1)},
        {true, true, false, "<", KeyRoute::zoom(-1)},
        {true, true, false, "-", KeyRoute::zoom(-1)},
        {true, true, false, "0", KeyRoute::zoom(0)},
        // Everything else with Command passes, key-ups included.
        {false, true, false, ".", pass},
        {false, true, false, "0", pass},
        {true, true, true, "a", pass},
        {true, true, false, std::nullopt, pass},
        {false, true, false, std::nullopt, pass},
        {true, true, false, "..", pass},
        // Control without Command swallows all but Z.
        {true, false, true, ".", swallow},
        {false, false, true, "a", swallow},
        {true, false, true, std::nullopt, swallow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c));
        EXPECT_EQ(KeyRoute::route(c.down, c.command, c.control, c.characters), c.route);
    }
}

TEST(KeyRouteTest, Equality_ComparesTheZoomStep) {
    EXPECT_EQ(KeyRoute::zoom(1), KeyRoute::zoom(1));
    EXPECT_NE(KeyRoute::zoom(1), KeyRoute::zoom(-1));
    // A zoom with step 0 must still differ from a route that has no step, so the kind is compared
    // as well.
    EXPECT_NE(KeyRoute::zoom(0), KeyRoute::swallow());
    EXPECT_EQ(KeyRoute::zoom(-1).step(), -1);
    EXPECT_EQ(KeyRoute::undo().kind(), KeyRoute::Kind::undo);
}

}  // namespace
}  // namespace brindlecove
