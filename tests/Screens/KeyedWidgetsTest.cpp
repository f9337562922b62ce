// One widget per key across drawings: kept widgets are the same ones, in the
// order of the latest drawing, and the dropped ones go only once nothing is
// under way in them, even when the drawing runs inside their own click.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Screens/KeyedWidgets.h"
#include "Screens/ViewLife.h"
#include "support/QtApp.h"

namespace brindlecove {
namespace {

bool waitFor(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

struct WithApp {
    WithApp() { testing::qtApp(); }
};

// A list of labelled widgets drawn from keys, counting what it makes and
// recording what it retires (nothing is deleted by the helper itself).
struct Drawing : WithApp {
    QWidget parent;
    int made = 0;
    std::vector<QWidget*> retired;
    KeyedWidgets<std::string> widgets{[this](QWidget* w) { retired.push_back(w); }};

    std::vector<QWidget*> draw(const std::vector<std::string>& keys, const KeyedWidgets<std::string>::Fits& fits = {}) {
        widgets.begin();
        std::vector<QWidget*> out;
        for (const auto& key : keys) out.push_back(widgets.take(key, [&] { return make(key); }, fits));
        widgets.finish();
        return out;
    }
    QWidget* make(const std::string& key) {
        ++made;
        auto* w = new QWidget(&parent);
        w->setObjectName(QString::fromStdString(key));
        return w;
    }
    std::vector<std::string> order() const {
        std::vector<std::string> names;
        for (const auto& w : widgets.order()) names.push_back(w ? w->objectName().toStdString() : "<gone>");
        return names;
    }
};

TEST(KeyedWidgets, KeepsOneWidgetPerKeyInTheLatestOrderAndRetiresWhatWent) {
    Drawing d;
    const auto first = d.draw({"a", "b", "c"});
    const auto second = d.draw({"c", "a", "d"});
    EXPECT_EQ(second[0], first[2]);
    EXPECT_EQ(second[1], first[0]);
    EXPECT_EQ(d.made, 4);  // only "d" is new
    EXPECT_EQ(d.order(), (std::vector<std::string>{"c", "a", "d"}));
    EXPECT_EQ(d.retired, std::vector<QWidget*>{first[1]});
    EXPECT_EQ(d.widgets.find("b"), nullptr);

    // A key that comes back after it went is a new widget.
    const auto third = d.draw({"b"});
    EXPECT_NE(third[0], first[1]);
    EXPECT_EQ(d.made, 5);
}

TEST(KeyedWidgets, DuringADrawingTheOrderIsTheLastFinishedOne) {
    // A widget telling its view to lay out again while the drawing is under way
    // lays out the entries the view shows now, not half of the next ones.
    Drawing d;
    d.draw({"a", "b"});
    d.widgets.begin();
    d.widgets.take("c", [&] { return d.make("c"); });
    EXPECT_EQ(d.order(), (std::vector<std::string>{"a", "b"}));
    d.widgets.finish();
    EXPECT_EQ(d.order(), std::vector<std::string>{"c"});
}

TEST(KeyedWidgets, EdgesOfOneDrawing) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        std::vector<std::string> order;
        int asked;  // how often a widget was to be made
    };
    const Case cases[] = {
        {"a key taken twice is one widget in its first place", {"a", "b", "a"}, {"a", "b"}, 2},
        {"a key whose widget is not made shows nothing", {"a", "none", "b"}, {"a", "b"}, 3},
        {"no keys", {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d;
        int asked = 0;
        d.widgets.begin();
        for (const auto& key : c.keys) {
            d.widgets.take(key, [&]() -> QWidget* {
                ++asked;
                return key == "none" ? nullptr : d.make(key);
            });
        }
        d.widgets.finish();
        EXPECT_EQ(d.order(), c.order);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(d.widgets.find("none"), nullptr);
    }
}

TEST(KeyedWidgets, AWidgetThatNoLongerFitsIsRetiredAndMadeAgain) {
    // A row whose session ended is another kind of row under the same id.
    Drawing d;
    const auto first = d.draw({"a", "b"});
    const auto second = d.draw({"a", "b"}, [](const QWidget& w) { return w.objectName() != "b"; });
    EXPECT_EQ(second[0], first[0]);
    EXPECT_NE(second[1], first[1]);
    EXPECT_EQ(d.retired, std::vector<QWidget*>{first[1]});
    EXPECT_EQ(d.widgets.find("b"), second[1]);
}

TEST(KeyedWidgets, AWidgetDeletedElsewhereIsMadeAgain) {
    Drawing d;
    const auto first = d.draw({"a", "b"});
    delete first[0];
    EXPECT_EQ(d.order(), (std::vector<std::string>{"<gone>", "b"}));
    const auto second = d.draw({"a", "b"});
    EXPECT_NE(second[0], nullptr);
    EXPECT_EQ(d.made, 3);
    EXPECT_TRUE(d.retired.empty());
}

// The real retiring: off the screen at once, deleted once nothing is under way in it.
struct KeyedWidgetsInUse : ::testing::Test, WithApp {
    QWidget parent;
    KeyedWidgets<std::string, QPushButton> buttons;

    QPushButton* draw(const std::vector<std::string>& keys) {
        buttons.begin();
        QPushButton* last = nullptr;
        for (const auto& key : keys) {
            last = buttons.take(key, [&] { return new QPushButton(QString::fromStdString(key), &parent); });
            last->show();
        }
        buttons.finish();
        return last;
    }
};

TEST_F(KeyedWidgetsInUse, AButtonDroppedByItsOwnClickOutlivesTheClick) {
    parent.show();
    QPointer<QPushButton> button = draw({"go"});
    bool aliveAfterDrop = false;
    QObject::connect(button, &QPushButton::clicked, button, [&] {
        draw({});
        // Still this click's button: the rest of its event runs on a live widget.
        aliveAfterDrop = !button.isNull() && button->isHidden();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(aliveAfterDrop);
    EXPECT_TRUE(waitFor([&] { return button.isNull(); }));
}

TEST_F(KeyedWidgetsInUse, AButtonWithItsMenuOpenGoesOnlyOnceTheMenuCloses) {
    parent.show();
    QPointer<QPushButton> button = draw({"other", "menu"});
    QPointer<QMenu> menu =
        ViewLife::popUp(button, [](QMenu& m) { m.addAction("Item"); }, button->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(menu);
    draw({"other"});
    EXPECT_TRUE(button->isHidden());
    ViewLife::sweep();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(button.isNull());
    menu->close();
    EXPECT_TRUE(waitFor([&] { return button.isNull(); }));
    EXPECT_NE(buttons.find("other"), nullptr);
}

}  // namespace
}  // namespace brindlecove
