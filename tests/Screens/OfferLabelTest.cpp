/*
 * Shows an undo offer as a label with a button and checks its text, its limits on width and its
 * click. The undo action is a callback that counts its calls, so a click can be seen to run it
 * exactly once.
 */
#include "Screens/OfferLabel.h"

#include <gtest/gtest.h>

#include <QTest>

#include "ScreensModel/OfferRules.h"
#include "support/QtApp.h"
#include "support/ScreensModelFakes.h"

namespace brindlecove {
namespace {

using testing::undoEntry;

struct WithApp {
    WithApp() { testing::qtApp(); }
};

// Declared first in each test, so the application exists before the label is constructed.
struct OfferRig : WithApp {};

TEST(OfferLabelTest, ShowsTheOfferAndItsButtonTakesItBack) {
    OfferRig t;
    int undos = 0;
    OfferLabel pill(undoEntry(7, true, "Moved to Drawer"), 1, [&] { ++undos; });
    EXPECT_EQ(pill.description()->text(), "Moved to Drawer");
    EXPECT_EQ(pill.undoButton()->text(), "Undo");
    EXPECT_EQ(pill.undoButton()->focusPolicy(), Qt::NoFocus);
    pill.show();
    QTest::mouseClick(pill.undoButton(), Qt::LeftButton);
    EXPECT_EQ(undos, 1);
}

TEST(OfferLabelTest, ALongDescriptionIsCutInTheMiddleAndTheButtonStaysWhole) {
    OfferRig t;
    for (double k : {1.0, 1.5}) {
        // Builds 943 characters: 7 before the name, 40 times 23 for it, and 16 after. That is
        // enough to force a cut at both scales.
        std::string did = "Moved \"";
        for (int i = 0; i < 40; ++i) did += "very long session name ";
        did += "\" to the Cabinet";
        int undos = 0;
        OfferLabel pill(undoEntry(3, true, did), k, [&] { ++undos; });
        pill.show();
        const QString shown = pill.description()->text();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << k;
        EXPECT_TRUE(shown.startsWith("Moved \"v")) << k;
        EXPECT_TRUE(shown.endsWith("Cabinet")) << k;
        // The tooltip keeps the full text that the label had to shorten.
        EXPECT_EQ(pill.description()->toolTip().toStdString(), did);
        EXPECT_LE(pill.width(), OfferRules::maxWidth(k) + 1) << k;
        EXPECT_EQ(pill.undoButton()->text(), "Undo");
        // A button at least as wide as its size hint has not been squeezed by the long text.
        EXPECT_GE(pill.undoButton()->width(), pill.undoButton()->sizeHint().width()) << k;
        QTest::mouseClick(pill.undoButton(), Qt::LeftButton);
        EXPECT_EQ(undos, 1) << k;
    }
}

}  // namespace
}  // namespace brindlecove
