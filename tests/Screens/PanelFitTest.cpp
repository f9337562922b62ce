#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <string>
#include <vector>

#include "Screens/HUDContent.h"
#include "Screens/PlaceList.h"
#include "support/QtApp.h"
#include "support/ScreensFixture.h"
#include "support/ScreensRig.h"

namespace brindlecove {
namespace {

// Every shown widget under the content that reaches past the content's right edge.
std::vector<std::string> overflowing(HUDContent& content) {
    std::vector<std::string> out;
    const QRect room = content.rect();
    for (QWidget* w : content.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&content) || w->isWindow()) continue;
        const QRect at(w->mapTo(&content, QPoint(0, 0)), w->size());
        if (at.right() > room.right() || at.left() < room.left()) {
            out.push_back(std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() +
                          " " + std::to_string(at.left()) + ".." + std::to_string(at.right()));
        }
    }
    return out;
}

// Every shown one-line label of the list too short for its line of text (its glyphs cut off).
std::vector<std::string> cutShort(HUDContent& content) {
    std::vector<std::string> out;
    if (!content.list()) return out;
    for (QLabel* l : content.list()->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(content.list()) || l->wordWrap() || l->text().isEmpty()) continue;
        const int line = QFontMetrics(l->font()).height();
        if (l->contentsRect().height() < line) {
            out.push_back(l->objectName().toStdString() + " \"" + l->text().toStdString() + "\" " +
                          std::to_string(l->contentsRect().height()) + " < " + std::to_string(line));
        }
    }
    return out;
}

// A Desk with a bar and its button, a group, a long-titled Codex session, and
// a dormant row with its Resume button; the Drawer empty with its long hint.
Snapshot crowdedDesk() {
    auto places = testing::fourPlaces();
    places[0].bar = BarInfo{"1 paused by a restart", std::string("Resume"), std::nullopt};
    auto waiting =
        testing::liveRecord("w", testing::liveState("waiting", 10), "desk", "A project with a long name");
    auto codex = testing::liveRecord("c", testing::liveState("working", 10));
    codex.agent = Agent::codex;
    codex.title = "Web work on the checkout page and its many payment forms";
    auto ended = testing::endedRecord("e", 5, true);
    ended.title = "api gateway rewrite with the new router";
    return testing::screensSnapshot({waiting, codex, ended},
                                    {testing::project("A project with a long name", {"w"})}, places);
}

TEST(PanelFit, EveryViewLiesWithinThePanelWidthAndEveryLabelShowsItsWholeLine) {
    testing::qtApp();
    for (int zoom : {0, 5}) {                   // scale 1 and 1.5
        for (bool narrowest : {false, true}) {  // the default width, and the grip's narrowest
            for (const char* tab : {"desk", "drawer", "cabinet", "bin"}) {
                if (narrowest && zoom != 0) continue;  // the header's fixed parts need more than 260 at 1.5
                testing::ScreensRig rig(crowdedDesk());
                rig.window.zoom(zoom);
                if (narrowest) rig.window.resized(0);
                rig.nav.setTab({tab});
                const auto now = [] { return 100.0; };
                HUDEnvironment env{
                    .hud = rig.hud(),
                    .window = rig.window,
                    .nav = rig.nav,
                    .drag = rig.drag,
                    .now = now,
                };
                HUDContent content(env);
                content.show();
                content.refresh();
                QApplication::processEvents();
                SCOPED_TRACE(std::string(tab) + " at scale " + std::to_string(rig.window.textScale()) +
                             ", width " + std::to_string(rig.window.width()));
                const int width = static_cast<int>(rig.window.width()) + 6;  // the grip's strip on the left
                EXPECT_EQ(content.width(), width);
                EXPECT_LE(content.sizeHint().width(), width);
                EXPECT_EQ(overflowing(content), std::vector<std::string>{});
                EXPECT_EQ(cutShort(content), std::vector<std::string>{});
            }
        }
    }
}

}  // namespace
}  // namespace brindlecove

#include <QGlyphRun>
#include <QTextLayout>

#include "Screens/ViewStyle.h"

namespace brindlecove {
namespace {

// Whether the text draws with real glyphs of some installed font, not the missing-glyph box.
bool drawable(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0) return false;
    }
    return !layout.glyphRuns().isEmpty();
}

TEST(PanelFit, SymbolStandInsHaveGlyphs) {
    testing::qtApp();
    for (const char* name : {"eye.slash", "eye.fill", "hare", "menubar.arrow.up.rectangle", "minus",
                             "chevron.down", "chevron.right", "power", "terminal.fill", "sparkles"}) {
        EXPECT_TRUE(drawable(ViewStyle::symbol(name), ViewStyle::font(13, QFont::Bold))) << name;
    }
}

}  // namespace
}  // namespace brindlecove
