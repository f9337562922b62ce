// Sizes, texts and the shared dots clock of the HUD's views.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QRawFont>
#include <cmath>
#include <string>
#include <vector>

#include "Screens/HUDContent.h"
#include "Screens/Header.h"
#include "Screens/MenuBuilder.h"
#include "Screens/SessionRow.h"
#include "Screens/StatusMarkView.h"
#include "Screens/TabLabel.h"
#include "Screens/ViewStyle.h"
#include "Screens/Label.h"
#include "Screens/WorkingDots.h"
#include "WindowFeature/PanelGeometry.h"
#include "support/QtApp.h"
#include "support/ScreensFixture.h"
#include "support/ScreensRig.h"

namespace brindlecove {
namespace {

TEST(ViewSizes, FontsArePixelsAtTheGivenSize) {
    testing::qtApp();
    struct Case {
        double size;
        int pixels;
    };
    // Sizes become whole pixels: 13 * 1.5 = 19.5 gives 20 and 9.5 * 0.7 = 6.65 gives 7. Zero is
    // raised to 1, since Qt accepts only pixel sizes above zero.
    for (const Case c : {Case{13, 13}, Case{13 * 1.5, 20}, Case{9.5 * 0.7, 7}, Case{0, 1}}) {
        const QFont f = ViewStyle::font(c.size, QFont::DemiBold);
        // pixelSize is -1 for a font set in points, so this also shows that the size was given in
        // pixels.
        EXPECT_EQ(f.pixelSize(), c.pixels) << c.size;
        EXPECT_EQ(f.weight(), QFont::DemiBold);
    }
}

TEST(ViewSizes, ControlCharactersShowAsSpacesOnOneLine) {
    testing::qtApp();
    // Each control character turns into one space, with no merging or trimming: the carriage
    // return and \x01 leave two spaces, and \x7f leaves one at the end.
    EXPECT_EQ(ViewStyle::oneLine("fix\nthe\ttests\r\x01now\x7f"), "fix the tests  now ");
    // Unicode has line breaks of its own outside the ASCII range: the line separator, the
    // paragraph separator and the next-line character.
    EXPECT_EQ(ViewStyle::oneLine("a\u2028b\u2029c\u0085d"), "a b c d");
    EXPECT_EQ(ViewStyle::oneLine("caf\u00E9 \u2442"), QString::fromUtf8("caf\u00E9 \u2442"));
    struct Case {
        const char* text;
        const char* shown;
    };
    // Direction controls can reorder the text drawn after them, so each becomes a space. The last
    // case probes the edges: U+2029 goes because it is a separator, while U+202F, U+2065 and
    // U+206A lie just outside 202A to 202E and 2066 to 2069 and stay.
    const Case bidi[] = {
        {"a\u202Eevil\u202C b", "a evil  b"},                    // override and its pop
        {"\u202Ax\u202By\u202Dz", " x y z"},                       // embeddings, left-to-right override
        {"\u2066x\u2067y\u2068z\u2069", " x y z "},                // isolates and their pop
        {"left\u200Emark\u200Fright", "left\u200Emark\u200Fright"},  // plain marks stay
        {"\u2029\u202F\u2065\u206A", " \u202F\u2065\u206A"},          // neighbours outside the ranges stay
    };
    for (const Case& c : bidi) EXPECT_EQ(ViewStyle::oneLine(c.text), QString::fromUtf8(c.shown)) << c.text;
    QLabel* label = ViewStyle::label("two\nlines", 13, QFont::Normal, false);
    // The label cleans its text itself, so callers can hand it raw names.
    EXPECT_EQ(label->text(), "two lines");
    // The label was made without a parent, so the test has to delete it.
    delete label;
}

// Every symbol the views draw, the branch sign a branched session's name
// carries and the eject button's sign have a glyph in some installed font, so
// the font fallback never draws an empty box.
TEST(ViewSizes, EveryDrawnSymbolHasAGlyphInAnInstalledFont) {
    testing::qtApp();
    const char* names[] = {"eye.slash", "eye.fill", "hare", "menubar.arrow.up.rectangle", "minus",
                           "chevron.down", "chevron.right", "power", "terminal.fill", "sparkles"};
    std::vector<QString> glyphs;
    for (const char* name : names) glyphs.push_back(ViewStyle::symbol(name));
    glyphs.push_back(QString::fromUtf8("\u2442"));  // the branch sign
    glyphs.push_back(QString::fromUtf8("\u23CF"));  // eject
    // Loaded once for all installed families, so that each glyph below is only looked up.
    std::vector<QRawFont> fonts;
    for (const QString& family : QFontDatabase::families()) fonts.push_back(QRawFont::fromFont(QFont(family)));
    for (const QString& glyph : glyphs) {
        // QString counts UTF-16 units. A symbol needing two would make glyph[0] half a character,
        // and the lookup below would ask for the wrong thing.
        ASSERT_EQ(glyph.size(), 1) << glyph.toStdString();
        bool covered = false;
        // One font with the glyph is enough, whichever it is; families without a usable raw font
        // are passed over.
        for (const QRawFont& f : fonts) covered = covered || (f.isValid() && f.supportsCharacter(glyph[0]));
        EXPECT_TRUE(covered) << "no installed font draws " << glyph.toStdString();
    }
}

TEST(ViewSizes, AnAmpersandInAMenuIsShownAsItself) {
    testing::qtApp();
    QMenu menu;
    // Qt reads a single & in an action's text as the mark of a shortcut letter, so it has to be
    // doubled. The submenu title also has its line break turned into a space.
    MenuBuilder::fill(menu, {MenuItem::action("R&D", [] {}), MenuItem::submenu("Q&A\nnotes", {})});
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), "R&&D");  // drawn "R&D", no shortcut
    EXPECT_EQ(menu.actions()[1]->text(), "Q&&A notes");
}

TEST(ViewSizes, OneClockStepsEveryDotOnScreenAndNoneRunsWithoutDots) {
    testing::qtApp();
    DotsClock& clock = DotsClock::shared();
    // The clock is shared by the whole process, so this holds only if no earlier test left dots on
    // screen.
    EXPECT_FALSE(clock.running());
    // Steps come every 0.35 seconds. 0.7 lies exactly on a step, so the wait is a full 0.35 and
    // not zero; 0.8 is 0.1 past it, which leaves 0.25 until 1.05.
    EXPECT_NEAR(DotsClock::untilNextStep(0.7), 0.35, 1e-9);
    EXPECT_NEAR(DotsClock::untilNextStep(0.8), 0.25, 1e-9);
    EXPECT_EQ(WorkingDots::litDot(0.0), 0);
    // The dot is the number of whole steps, counted round three dots: 0.36 is in step 1, 0.7
    // starts step 2, and 1.05 starts step 3, which is dot 0 again.
    EXPECT_EQ(WorkingDots::litDot(0.36), 1);
    EXPECT_EQ(WorkingDots::litDot(0.7), 2);
    EXPECT_EQ(WorkingDots::litDot(1.05), 0);
    {
        QWidget host;
        StatusMarkView a("working", false, 1, &host);
        StatusMarkView b("working", false, 1, &host);
        StatusMarkView done("done", false, 1, &host);
        host.show();
        // Only the two working marks have dots; the done mark does not count.
        EXPECT_EQ(clock.showing(), 2);
        EXPECT_TRUE(clock.running());
        const long before = clock.steps();
        QDeadlineTimer deadline(2000);
        // The clock runs in real time here. Two steps take at most about 0.7 seconds, so the
        // deadline of two seconds only matters if the clock stands still.
        while (clock.steps() < before + 2 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_GE(clock.steps(), before + 2);
        a.set("done", false, 1);  // the dots go with the state
        QCoreApplication::processEvents();
        EXPECT_EQ(clock.showing(), 1);
        // Hiding the host is enough to stop the clock, although mark `b` still exists and is still
        // working.
        host.hide();
        EXPECT_EQ(clock.showing(), 0);
        EXPECT_FALSE(clock.running());
    }
    EXPECT_FALSE(clock.running());
}

// Every control of the header is drawn exactly as wide as the fitting measures it.
TEST(ViewSizes, TabsMoreAndTheStubSummaryAreAsWideAsTheFittingMeasures) {
    testing::qtApp();
    // Covers six layouts: the usual and narrowest widths at zoom 0 and the usual width at zoom 5,
    // each with and without the stub.
    for (int zoom : {0, 5}) {
        for (bool narrowest : {false, true}) {
            if (narrowest && zoom != 0) continue;  // the header's fixed parts need more than 260 at 1.5
            for (bool stub : {false, true}) {
                // One record for each kind of state, a flagged one and one in the bin, so that the
                // header has several tabs to fit.
                auto working = testing::liveRecord("w", testing::liveState("working", 10));
                auto waiting = testing::liveRecord("q", testing::liveState("waiting", 10));
                auto shell = testing::liveRecord("s", testing::liveState("shell", 10));
                auto unread = testing::liveRecord("u", testing::liveState("done", 10));
                unread.flagged = true;
                auto binned = testing::liveRecord("b", testing::liveState("waiting", 10), "bin");
                testing::ScreensRig rig(testing::screensSnapshot({working, waiting, shell, unread, binned}));
                rig.window.zoom(zoom);
                // Asking for a width of 0 leaves the window at its smallest allowed width.
                if (narrowest) rig.window.resized(0);
                rig.window.setStub(stub);
                HUDEnvironment env{
                    .hud = rig.hud(),
                    .window = rig.window,
                    .nav = rig.nav,
                    .drag = rig.drag,
                    .now = [] { return 100.0; },
                };
                HUDContent content(env);
                content.show();
                // Lets the pending layout finish, since the widths read below are only final after
                // it.
                QApplication::processEvents();
                const double k = rig.window.textScale();
                SCOPED_TRACE("scale " + std::to_string(k) + (narrowest ? ", narrowest" : "") + (stub ? ", stub" : ""));
                // Built from the same snapshot, navigation, window and scale as the header, so its
                // figures can be compared with the drawn widths.
                HeaderRules rules(rig.hud().snapshot(), rig.nav, rig.window, k, env.textMeasure());
                Header& header = content.header();
                ASSERT_FALSE(header.tabs().empty());
                for (TabLabel* tab : header.tabs()) {
                    const double measured = rules.tabWidth(tab->model().place, tab->model().on);
                    // Widths are rounded up so that text is not cut. Taking off 1e-9 first keeps a
                    // floating-point excess, such as 62.0000000001, from costing a whole pixel.
                    EXPECT_EQ(tab->width(), static_cast<int>(std::ceil(measured - 1e-9))) << tab->model().title;
                }
                if (header.more()) {
                    // The title is rounded up on its own before the padding is added. At scale 1.5
                    // a title of 30.2 would give 31 + 21 = 52.
                    const double title = std::ceil(ViewStyle::textWidth("More", 13 * k, false));
                    EXPECT_EQ(header.more()->width(), static_cast<int>(std::ceil(title + 14 * k - 1e-9)));
                }
                if (stub) {
                    EXPECT_FALSE(header.tabs()[0]->model().summary.empty());
                }
                // Nothing reaches past the panel's right edge, unless the selected
                // tab alone is wider than the room for tabs (it shows whatever its width).
                bool selectedTooWide = false;
                for (TabLabel* tab : header.tabs()) {
                    if (tab->model().on && tab->width() > PanelGeometry::tabRoom(rig.window.width(), k, 3, 0))
                        selectedTooWide = true;
                }
                // Leaves out the edge check for this combination only; the widths above have been
                // compared by then.
                if (selectedTooWide) continue;
                const QRect room = content.rect();
                for (QWidget* w : content.findChildren<QWidget*>()) {
                    // isVisibleTo asks whether a widget would show inside the content, whatever
                    // the state of the window around it. Widgets that are windows of their own are
                    // skipped, since the panel's edge does not bound them.
                    if (!w->isVisibleTo(&content) || w->isWindow()) continue;
                    const QRect at(w->mapTo(&content, QPoint(0, 0)), w->size());
                    // Both sides name the last pixel inside their rectangle, so a widget that ends
                    // flush with the panel passes.
                    EXPECT_LE(at.right(), room.right()) << w->metaObject()->className() << " " << w->objectName().toStdString();
                }
            }
        }
    }
}

}  // namespace
}  // namespace brindlecove
