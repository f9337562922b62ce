/*
 * Checks the sizes and positions of the panel: what each mode shows, how tall its list may be, how
 * wide the panel is, and where its frame goes when the content changes size. The functions are
 * called directly with numbers, without a window. Frames have y growing upwards, so a panel's top
 * is y plus height.
 */
#include "WindowFeature/PanelGeometry.h"

#include <gtest/gtest.h>

namespace brindlecove {
namespace {

TEST(PanelModeTest, ModesAnswerTheirButtonAndSizing) {
    const PanelMode expanded = Expanded{};
    const PanelMode minimized = Minimized{};
    EXPECT_TRUE(expanded.showsList());
    EXPECT_EQ(expanded.toggleIcon(), "minus");
    EXPECT_EQ(expanded.toggleLabel(), "Minimize");
    EXPECT_FALSE(minimized.showsList());
    EXPECT_EQ(minimized.toggleIcon(), "chevron.down");
    EXPECT_EQ(minimized.toggleLabel(), "Expand");

    // Only an expanded panel with a known room scrolls; each other pairing fits its content.
    EXPECT_EQ(expanded.sizing(std::nullopt), ListSizing(FitsContent{}));
    EXPECT_EQ(expanded.sizing(300.0), ListSizing(ScrollsWithin{300}));
    EXPECT_EQ(minimized.sizing(300.0), ListSizing(FitsContent{}));
    EXPECT_EQ(minimized.sizing(std::nullopt), ListSizing(FitsContent{}));
}

// The ceiling covers the header and 10 of chrome as well as the list: 300 - 40 - 10 = 250. A
// shorter list keeps its natural 100, and 30 - 40 - 10 = -20 becomes 0.
TEST(ListSizingTest, ListHeight_StaysWithinTheCeilingAndNeverNegative) {
    struct Case {
        ListSizing sizing;
        double natural, header;
        std::optional<double> height;
    };
    const Case cases[] = {
        {FitsContent{}, 500, 40, std::nullopt}, {ScrollsWithin{300}, 500, 40, 250.0},
        {ScrollsWithin{300}, 100, 40, 100.0},   {ScrollsWithin{300}, 250, 40, 250.0},
        {ScrollsWithin{30}, 500, 40, 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.sizing.listHeight(c.natural, c.header), c.height);
}

TEST(PanelGeometryTest, WidthClampAndTabRoom) {
    EXPECT_DOUBLE_EQ(PanelGeometry::width(std::nullopt, 1.0), 350);
    EXPECT_DOUBLE_EQ(PanelGeometry::width(std::nullopt, 1.2), 420);
    EXPECT_DOUBLE_EQ(PanelGeometry::width(200.0, 1.2), 200);  // a chosen width is taken as it is

    const std::pair<double, double> clamps[] = {{100, 260}, {259.5, 260}, {260, 260}, {261, 261},
                                                {900, 900}, {901, 900},   {1200, 900}};
    for (auto [in, out] : clamps) EXPECT_DOUBLE_EQ(PanelGeometry::clamped(in), out) << in;

    EXPECT_DOUBLE_EQ(PanelGeometry::tabRoom(350, 1, 3, 0), 244);
    EXPECT_DOUBLE_EQ(PanelGeometry::tabRoom(350, 2, 3, 10), 174);
    // The result is not held at 0: these arguments take up 106, as in 350 - 106 = 244, so callers
    // must expect a negative room.
    EXPECT_DOUBLE_EQ(PanelGeometry::tabRoom(100, 1, 3, 0), -6);
    EXPECT_DOUBLE_EQ(PanelGeometry::listChrome, 10);
}

// The right and top edges stay put, then the screen limits apply. Growing to 400 by 300 from a
// right edge of 1300 and a top of 700 gives x 900 and y 400. When the panel is larger than the
// screen, the right and top limits win over the left and bottom: 1440 - 1600 = -160 and 875 - 1000
// = -125.
TEST(PanelGeometryTest, PinnedTopRight_KeepsTheCornerAndTheScreen) {
    struct Case {
        const char* name;
        Rect frame;
        Size fit;
        std::optional<Rect> screen;
        Rect result;
    };
    const Rect screen{0, 0, 1440, 875};
    const Case cases[] = {
        {"smallest size, no screen", {100, 100, 300, 400}, {50, 10}, std::nullopt, {320, 476, 80, 24}},
        {"grows left and down", {1000, 500, 300, 200}, {400, 300}, screen, {900, 400, 400, 300}},
        {"kept off the left edge", {10, 500, 300, 200}, {400, 300}, screen, {0, 400, 400, 300}},
        {"kept under the top", {1000, 700, 300, 400}, {300, 400}, screen, {1000, 475, 300, 400}},
        {"kept above the bottom", {1000, -50, 300, 100}, {300, 200}, screen, {1000, 0, 300, 200}},
        {"wider than the screen keeps to its right",
         {1000, 500, 300, 200},
         {1600, 200},
         screen,
         {-160, 500, 1600, 200}},
        {"taller than the screen keeps to its top",
         {1000, 500, 300, 200},
         {300, 1000},
         screen,
         {1000, -125, 300, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PanelGeometry::pinnedTopRight(c.frame, c.fit, c.screen), c.result);
    }
}

TEST(TextScaleTest, ScalesSizesAndDefaultsToOne) {
    EXPECT_DOUBLE_EQ(TextScale{}(13), 13);
    EXPECT_DOUBLE_EQ(TextScale{1.5}(13), 19.5);
}

}  // namespace
}  // namespace brindlecove
