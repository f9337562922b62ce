#include <gtest/gtest.h>

#include <QCursor>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "Screens/ClickGlow.h"
#include "Screens/RowWidget.h"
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

// A row that paints only its glow, over an opaque background.
class GlowRow : public QWidget {
public:
    explicit GlowRow(QWidget* parent) : QWidget(parent), glow(new ClickGlow(this, {})) {}
    ClickGlow* glow;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        glow->paint(p);
    }
};

TEST(ClickGlowWidget, TheHoverTintFollowsTheRowsUnderAPointerAtRestWhenTheyMove) {
    testing::qtApp();
    QWidget window;
    window.setGeometry(100, 100, 200, 120);
    auto* a = new GlowRow(&window);
    auto* b = new GlowRow(&window);
    a->setGeometry(0, 0, 200, 40);
    b->setGeometry(0, 40, 200, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QColor plain = b->grab().toImage().pixelColor(20, 20);

    // The pointer rests on the first row.
    QCursor::setPos(a->mapToGlobal(QPoint(20, 20)));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(a, &enter);
    EXPECT_NE(a->grab().toImage().pixelColor(20, 20), plain);
    EXPECT_TRUE(a->glow->hovered());

    // It moves below the second row (into a group, from its own menu); the pointer has not moved.
    a->setGeometry(0, 40, 200, 40);
    b->setGeometry(0, 0, 200, 40);
    EXPECT_EQ(a->grab().toImage().pixelColor(20, 20), plain);
    EXPECT_FALSE(a->glow->hovered());
    EXPECT_NE(b->grab().toImage().pixelColor(20, 20), plain);
    EXPECT_TRUE(b->glow->hovered());

    // The pointer leaves the window: no tint anywhere.
    QCursor::setPos(window.mapToGlobal(QPoint(20, 100)));
    EXPECT_EQ(b->grab().toImage().pixelColor(20, 20), plain);
}

// A row with one part that repaints by itself (as a running time does), over an opaque background.
class RowWithOwnPart : public RowWidget {
public:
    explicit RowWithOwnPart(QWidget* parent) : RowWidget("row", parent), part(new QWidget(this)) {
        part->setGeometry(150, 10, 40, 20);
        changesByItself(part);
    }
    QWidget* part;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        paintGlow(p, *event);
    }
};

TEST(ClickGlowWidget, ARepaintOfAPartThatChangesByItselfKeepsTheTintAndAnyOtherTakesThePointers) {
    testing::qtApp();
    QWidget window;
    window.setGeometry(100, 100, 200, 120);
    auto* row = new RowWithOwnPart(&window);
    row->setGeometry(0, 0, 200, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCursor::setPos(row->mapToGlobal(QPoint(20, 20)));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(row, &enter);
    row->grab();
    ASSERT_TRUE(row->clickGlow().hovered());

    // The pointer goes below the row; the part's next repaint does not ask where it is.
    QCursor::setPos(window.mapToGlobal(QPoint(20, 100)));
    row->grab(row->part->geometry());
    EXPECT_TRUE(row->clickGlow().hovered());
    // A repaint reaching past the part does.
    row->grab(row->part->geometry().adjusted(-1, 0, 0, 0));
    EXPECT_FALSE(row->clickGlow().hovered());
}

}  // namespace
}  // namespace brindlecove
