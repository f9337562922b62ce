// Marks and badges drawn whole at every text scale: a widget's painting is
// clipped to it, so what stands out of a mark's 8-point frame, or of the
// panel's top, must be drawn where nothing cuts it. Checked on the pixels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <functional>
#include <memory>

#include "Screens/HUDContent.h"
#include "Screens/Header.h"
#include "Screens/SessionRow.h"
#include "Screens/TabLabel.h"
#include "Screens/ViewStyle.h"
#include "support/QtApp.h"
#include "support/ScreensFixture.h"
#include "support/ScreensRig.h"

namespace brindlecove {
namespace {

// The bounding box of the pixels close to a colour.
QRect inkOf(const QImage& image, QColor colour) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40 && c.alpha() > 200)
                box = box.united(QRect(x, y, 1, 1));
        }
    return box;
}

void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

struct MarkInk : ::testing::TestWithParam<int> {
    MarkInk() {
        testing::qtApp();
        rig.window.zoom(0);
        if (GetParam()) rig.window.zoom(GetParam());
    }
    double k() const { return rig.window.textScale(); }
    // A row of a session in `live`, shown, and the pixels of `colour` in it.
    QRect inkOfRow(const Live& live, QColor colour, MarkLook expected) {
        row = std::make_unique<SessionRow>(testing::liveRecord("r", live), live, env);
        row->resize(400, row->sizeHint().height());
        row->show();
        settle();
        EXPECT_EQ(row->mark().look(), expected);
        return inkOf(row->grab().toImage(), colour);
    }
    std::unique_ptr<SessionRow> row;
    testing::ScreensRig rig;
    HUDEnvironment env{
        .hud = rig.hud(),
        .window = rig.window,
        .nav = rig.nav,
        .drag = rig.drag,
        .now = [] { return 1042.0; },
    };
};

TEST_P(MarkInk, TheUnreadMarkStandsOutOfItsFrameUncut) {
    auto live = testing::liveState("done");
    live.unread = true;
    const QRect ink = inkOfRow(live, ViewStyle::red(), MarkLook::unread);
    ASSERT_FALSE(ink.isEmpty());
    // The glyph's ink is about three quarters of its 15k size, centred on the 8-high frame.
    EXPECT_GE(ink.height(), 0.5 * 15 * k()) << k();
    const QPoint centre = row->mark().mapTo(row.get(), QPoint(8, 4));
    EXPECT_NEAR(ink.center().y(), centre.y(), 1 + 1.5 * k()) << k();
    EXPECT_NEAR(ink.center().x(), centre.x(), 2) << k();
}

TEST_P(MarkInk, TheShellMarkIsTenKHighAndWholeWhereverItsFrameIsNarrower) {
    const QRect ink = inkOfRow(testing::liveState("shell"), ViewStyle::blue(), MarkLook::shell);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.height(), 10 * k(), 2) << k();
    EXPECT_NEAR(ink.width(), 12.5 * k(), 2) << k();
}

TEST_P(MarkInk, BadgesAreDrawnWholeInsideThePanel) {
    rig.hudRig.hud.show(testing::screensSnapshot(
        {testing::liveRecord("w", testing::liveState("waiting", 100), "bin"),
         testing::liveRecord("x", testing::liveState("waiting", 200), "drawer")}));
    rig.window.resized(900);
    HUDContent content(env);
    content.show();
    settle();
    std::vector<QLabel*> badges;
    for (TabLabel* tab : content.header().tabs())
        if (QLabel* b = content.header().badgeOf(tab)) badges.push_back(b);
    ASSERT_EQ(badges.size(), 2u) << k();
    const QImage image = content.grab().toImage();
    for (QLabel* badge : badges) {
        const QRect at(badge->mapTo(&content, QPoint(0, 0)), badge->size());
        EXPECT_TRUE(content.rect().contains(at)) << k();
        // Its capsule's red reaches its edges: nothing cut it.
        const QRect ink = inkOf(image.copy(at.adjusted(-2, -2, 2, 2)), ViewStyle::red()).translated(at.topLeft() - QPoint(2, 2));
        EXPECT_NEAR(ink.top(), at.top(), 1) << k();
        EXPECT_NEAR(ink.bottom(), at.bottom(), 1) << k();
        EXPECT_GE(badge->width(), QFontMetrics(badge->font()).horizontalAdvance(badge->text()));
    }
}

// Text scales 0.7, 1.0, 1.5 and 2.0, as zoom steps from 1.
INSTANTIATE_TEST_SUITE_P(Scales, MarkInk, ::testing::Values(-3, 0, 5, 10));

}  // namespace
}  // namespace brindlecove
