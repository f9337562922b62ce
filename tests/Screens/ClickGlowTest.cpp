#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "Screens/ClickGlow.h"
#include "support/QtApp.h"

namespace brindlecove {
namespace {

TEST(ClickGlowWidget, ClickRunsTheActionOnceButNotThroughAMarkedControl) {
    testing::qtApp();
    QWidget window;
    window.resize(200, 80);
    auto* row = new QWidget(&window);
    row->setGeometry(0, 0, 200, 60);
    auto* button = new QPushButton("Go", row);
    button->setGeometry(150, 10, 40, 30);
    NotARowClick::mark(button);
    int rowClicks = 0;
    int buttonClicks = 0;
    new ClickGlow(row, [&] { ++rowClicks; });
    QObject::connect(button, &QPushButton::clicked, [&] { ++buttonClicks; });
    window.show();

    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(rowClicks, 1);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(rowClicks, 1);
    QTest::mouseClick(row, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 20));
    EXPECT_EQ(rowClicks, 1);
    // Outside the row, in the same window.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(20, 70));
    EXPECT_EQ(rowClicks, 1);
}

}  // namespace
}  // namespace brindlecove
