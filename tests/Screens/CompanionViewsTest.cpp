/*
 * Checks the companion's shapes, parts and behaviour without a HUD. The shape tests pass
 * rectangles to CompanionShapes and compare the points, while the widget tests call
 * testing::qtApp() first, since a QWidget cannot be made without an application. The bend of the
 * pointer comes from CompanionAim, whose rise is set before the speech is built from it. Its
 * effect is then checked in the rendered pixels.
 */
#include "Screens/CompanionHome.h"
#include "Screens/CompanionShapes.h"
#include "Screens/CompanionSpeech.h"
#include "Screens/Lantern.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLayout>
#include <QTest>

#include "support/QtApp.h"

namespace brindlecove {
namespace {

TEST(CompanionViewsTest, TheHome_RestsWithoutNoticesAndBadgesWaitingOnes) {
    testing::qtApp();
    // The argument is the number of waiting notices: zero leaves the lantern unlit and the badge
    // empty, while three below lights it and gives "+3".
    CompanionHome empty(0);
    EXPECT_FALSE(empty.lantern().lit());
    EXPECT_DOUBLE_EQ(empty.lantern().opacity(), 0.6);
    EXPECT_DOUBLE_EQ(empty.lantern().flame(), 6.4);
    EXPECT_TRUE(empty.badge().isEmpty());
    EXPECT_EQ(empty.lantern().accessibleName(), "The companion");

    CompanionHome three(3);
    EXPECT_TRUE(three.lantern().lit());
    EXPECT_EQ(three.badge(), "+3");
    EXPECT_EQ(three.lantern().accessibleName(), "The companion, speaking");
    EXPECT_EQ(three.lantern().size(), QSize(32, 32));
}

TEST(CompanionViewsTest, TheElbow_IsLevelWithoutRiseAndClimbsBetween30And70Percent) {
    // A rectangle 30 wide and 7 high puts the middle at y 3.5 and the bend points at x 9 (30%) and
    // 21 (70%).
    const QRectF r(0, 0, 30, 7);
    const auto level = CompanionShapes::elbow(r, 0, true);
    for (const auto& p : level) EXPECT_DOUBLE_EQ(p.y(), 3.5);
    // A positive rise goes up, so it is subtracted from y: 3.5 - 20 = -16.5. The far end leaves
    // the rectangle, which is why whoever draws it needs spare room above and below.
    const auto up = CompanionShapes::elbow(r, 20, true);
    EXPECT_EQ(up[0], QPointF(0, 3.5));
    EXPECT_EQ(up[1], QPointF(9, 3.5));
    EXPECT_EQ(up[2], QPointF(21, -16.5));
    EXPECT_EQ(up[3], QPointF(30, -16.5));
    // Mirroring swaps the heights, not the direction: the points still run from x 0 to x 30, but
    // the raised end is now the left one.
    const auto mirrored = CompanionShapes::elbow(r, 20, false);
    EXPECT_EQ(mirrored[0], QPointF(0, -16.5));
    EXPECT_EQ(mirrored[3], QPointF(30, 3.5));
}

TEST(CompanionViewsTest, TheLanternShape_IsItsHexagon) {
    // With a square of 100, each coordinate reads as a percentage of the size. The x values 81 and
    // 19 lie equally far from the middle, 50.
    const auto pts = CompanionShapes::lantern(QRectF(0, 0, 100, 100));
    EXPECT_EQ(pts[0], QPointF(50, 10));
    EXPECT_EQ(pts[2], QPointF(81, 63));
    EXPECT_EQ(pts[5], QPointF(19, 28));
}

// The speech's parts from left to right.
std::vector<std::string> partsOf(CompanionSpeech& s) {
    std::vector<std::string> parts;
    auto* row = s.layout();
    for (int i = 0; i < row->count(); ++i) {
        QWidget* w = row->itemAt(i)->widget();
        // A layout item that holds a spacer has no widget, so a null here is a gap. A widget that
        // is none of the three known parts is left out of the list.
        if (!w)
            parts.push_back("gap");
        else if (w == &s.bubble())
            parts.push_back("bubble");
        else if (w == &s.lantern())
            parts.push_back("lantern");
        else if (w == &s.pointer())
            parts.push_back("pointer");
    }
    return parts;
}

TEST(CompanionViewsTest, TheSpeech_PutsItsPointerOnTheSideFacingTheHUD) {
    testing::qtApp();
    CompanionAim aim;
    CompanionSpeech right("Fix tests", "Ready", true, aim, {});
    // With true the lantern and pointer stand at the right end, and with false the whole row is
    // reversed.
    EXPECT_EQ(partsOf(right), (std::vector<std::string>{"bubble", "gap", "lantern", "pointer"}));
    CompanionSpeech left("Fix tests", "Ready", false, aim, {});
    EXPECT_EQ(partsOf(left), (std::vector<std::string>{"pointer", "lantern", "gap", "bubble"}));
}

TEST(CompanionViewsTest, TheBubble_Is230WideGrowsWithItsLineAndRunsItsAction) {
    testing::qtApp();
    CompanionAim aim;
    int went = 0;
    CompanionSpeech shortOne("t", "Ready", false, aim, [&] { ++went; });
    // Four copies of the sentence cannot fit one line at the fixed width, so the bubble has to
    // grow in height.
    CompanionSpeech longOne("t", QString("The tests pass and the branch is ready to merge. ").repeated(4),
                            false, aim, {});
    EXPECT_EQ(shortOne.bubble().sizeHint().width(), 230);
    EXPECT_GT(longOne.bubble().sizeHint().height(), shortOne.bubble().sizeHint().height());
    shortOne.show();
    // Without a position the click lands in the middle of the bubble.
    QTest::mouseClick(&shortOne.bubble(), Qt::LeftButton);
    EXPECT_EQ(went, 1);
    EXPECT_EQ(shortOne.bubble().focusPolicy(), Qt::NoFocus);
}

TEST(CompanionViewsTest, ThePointersDotIsDrawnWholeWhereTheRisePutsIt) {
    testing::qtApp();
    for (bool right : {true, false}) {
        for (double rise : {0.0, 20.0, -20.0}) {
            CompanionAim aim;
            aim.setRise(rise);
            CompanionSpeech speech("Title", "A line", right, aim, {});
            // The 24 pixels added on each side cover the largest rise, 20, plus half of the 7
            // pixel dot: 23.5 in all. A larger rise in the loop would need more room.
            const QSize natural = speech.sizeHint();
            // The window is grown above and below to leave room for the bend.
            speech.resize(natural.width(), natural.height() + 2 * 24);
            speech.show();
            QCoreApplication::processEvents();
            // Columns are taken from the widget's width and rows from the image's height, so the
            // two must share one scale, a device pixel ratio of 1.
            const QImage image = speech.grab().toImage();
            // The dot's opaque amber, in the 7 columns at the pointer's far end.
            const int from = right ? speech.width() - 7 : 0;
            // Starts as a null rectangle; united() with a null one returns the other, so the first
            // matching pixel begins the box.
            QRect dot;
            for (int y = 0; y < image.height(); ++y)
                for (int x = from; x < from + 7; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // The alpha limit drops the faint, smoothed rim of the dot, which is one
                    // reason the checks below allow 1.5 pixels.
                    if (c.alpha() > 230 && c.red() > 200 && c.green() > 140 && c.blue() < 120)
                        dot = dot.united(QRect(x, y, 1, 1));
                }
            ASSERT_FALSE(dot.isEmpty()) << right << " " << rise;
            EXPECT_NEAR(dot.height(), 7, 1.5) << right << " " << rise;  // whole, not cut
            // center() is a whole pixel index, so 0.5 is added to get the true middle: rows 10 to
            // 16 give 13, and the middle is 13.5. The rise is subtracted because y grows
            // downwards.
            EXPECT_NEAR(dot.center().y() + 0.5, speech.height() / 2.0 - rise, 1.5) << right << " " << rise;
        }
    }
}

TEST(CompanionViewsTest, TheBubblesShadowIsThereOnlyWhenAsked) {
    testing::qtApp();
    CompanionAim aim;
    CompanionSpeech speech("Title", "A line", true, aim, {});
    EXPECT_FALSE(speech.shadowed());
    speech.setShadow(true);
    EXPECT_TRUE(speech.shadowed());
    // Turned off again to show that the switch works both ways, not just once.
    speech.setShadow(false);
    EXPECT_FALSE(speech.shadowed());
}

}  // namespace
}  // namespace brindlecove
