/*
 * Exercises a SetupWindow cut off from the real system: the lambdas SetupRig passes in answer from
 * its fields and note most requests in `calls`. Work handed to the two ManualExecutors waits until
 * drain() runs it, so a test can stop between a request and its answer. The usual path is to set
 * the rig's fields, call watch(), woke(), show(), present() or perform(), drain, and then read the
 * window, its rows or `calls`. The last test builds a SetupChecklist without a window and checks
 * that its marks can be drawn.
 */
#include "AppShell/SetupWindow.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "support/ManualExecutor.h"
#include "support/QtApp.h"

namespace brindlecove {
namespace {

using testing::qtApp;

// With ready true the `terminal` argument is ignored: status(true, Permission::denied) still gives
// Permission::allowed. The Codex hook keeps its default value, so a test that needs it sets it
// itself.
SetupStatus status(bool ready, Permission terminal = Permission::notAsked) {
    SetupStatus s;
    s.claudeInstalled = true;
    s.hooks.claude = ready ? HookStatus::Agent::ok() : HookStatus::Agent::missing();
    s.terminal = ready ? Permission::allowed : terminal;
    return s;
}

// The lambdas capture `this` and read the fields when they are called, so a test may change an
// answer after the window exists. For the same reason a rig must stay where it was built: a copy
// or move would leave the lambdas pointing at the old one.
struct SetupRig {
    SetupRig() {
        // Qt widgets need an application object, so this runs before the window is made.
        qtApp();
        window = std::make_unique<SetupWindow>(SetupWindow::Parts{
            main, background, [this] { return trust; }, [this] { return next; },
            [this] { ++trustAlerts; },
            [this](const std::string& id) {
                // "automation" notes a query for the present permission and "ask" a request that
                // may prompt the user. The different words let a test check which of the two
                // happened, and in what order.
                calls.push_back("automation " + id);
                return automationAnswer;
            },
            [this](const std::string& id) {
                calls.push_back("ask " + id);
                return Permission::allowed;
            },
            [this] { return trusted; }, [this] { calls.push_back("ask accessibility"); },
            [this](const std::string& url) { calls.push_back("open " + url); },
            [this](const std::string&) { return handlesCodex; },
            [this](const std::string& id) { return id == "com.openai.codex" && codexInstalled; },
            [this](const std::string& id) { calls.push_back("launch " + id); }});
    }
    void drain() {
        // A job on one executor may post to the other, so a single pass could leave a chain half
        // done. Running background first lets a result it posts to main arrive in the same round.
        // A chain that needs more than four rounds would need a higher limit here.
        for (int i = 0; i < 4; ++i) {
            background.runPending();
            main.runPending();
        }
    }
    // The checklist the window shows now (one it replaced may wait for its deletion).
    QWidget* checklist() const { return window->window()->layout()->itemAt(0)->widget(); }
    // Rows are found by object name, "row-terminal" for "terminal", and the text comes from the
    // child named "state". A missing row gives an empty string. The window must be open, because
    // checklist() goes through it.
    QString stateOf(const std::string& row) const {
        auto* view = checklist()->findChild<QWidget*>(QString::fromStdString("row-" + row));
        return view ? view->findChild<QLabel*>("state")->text() : QString();
    }

    // Members are destroyed in reverse order, so `window`, declared last, goes first while the
    // executors and the fields its lambdas use still exist. Keep it last.
    ManualExecutor main, background;
    SetupStatus next = status(false);
    bool trust = false;
    int trustAlerts = 0;
    Permission automationAnswer = Permission::notAsked;
    bool trusted = false;
    bool handlesCodex = false;
    bool codexInstalled = false;
    std::vector<std::string> calls;
    std::unique_ptr<SetupWindow> window;
};

// The first status is not ready but follows no ready one, so it opens nothing. Opening takes the
// sequence ready, then not ready, which the next two steps supply.
TEST(SetupWindowTest, WatchOpensTheWindowOnlyWhenAReadySetupTurnsNotReady) {
    SetupRig rig;
    rig.window->watch();
    rig.drain();
    EXPECT_EQ(rig.window->window(), nullptr);
    EXPECT_EQ(rig.window->lastReady(), false);

    // Without this ready status in between, the not-ready one below would be no change and the
    // window would stay closed.
    rig.next = status(true);
    rig.window->woke();
    rig.drain();
    EXPECT_EQ(rig.window->window(), nullptr);
    EXPECT_EQ(rig.window->lastReady(), true);

    rig.next = status(false);
    rig.trust = true;  // a repair that changed Codex's hook: the trust alert follows
    rig.window->woke();
    rig.drain();
    ASSERT_NE(rig.window->window(), nullptr);
    EXPECT_EQ(rig.window->window()->windowTitle(), "Set up Brindlecove");
    EXPECT_TRUE(rig.window->refreshing());
    EXPECT_EQ(rig.trustAlerts, 1);

    // Another not-ready status updates the open window; it does not open a second one.
    QWidget* open = rig.window->window();
    rig.window->woke();
    rig.drain();
    EXPECT_EQ(rig.window->window(), open);

    // "Done" closes it and stops the 5-second refresh.
    auto buttons = open->findChildren<QPushButton*>();
    // The button is found by its text, so a changed label ends the test at the ASSERT below,
    // before the iterator is dereferenced.
    auto done = std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->text() == "Done"; });
    ASSERT_NE(done, buttons.end());
    EXPECT_TRUE((*done)->isDefault());
    (*done)->click();
    // No drain is needed here: the click itself has to clear the window and stop the refresh.
    EXPECT_EQ(rig.window->window(), nullptr);
    EXPECT_FALSE(rig.window->refreshing());
}

TEST(SetupWindowTest, ReturnOrEnterClosesTheWindowWhereverTheFocusIs) {
    // Qt reports the main Return key and the keypad's Enter as different keys, so both are tried,
    // each with a new rig.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SetupRig rig;
        // present() shows the given status at once, with no drain. `calls` is therefore still
        // empty before the key press, and an entry in it afterwards would mean that a row's button
        // had acted.
        rig.window->present(status(false));
        // A QPointer turns null when its widget is deleted, which lets the last check tell a
        // deleted window from one that is merely closed.
        QPointer<QWidget> open = rig.window->window();
        ASSERT_NE(open, nullptr);
        // The key reaches a row's button first (it has the focus), which leaves it to the window.
        QPushButton* other = nullptr;
        for (QPushButton* b : open->findChildren<QPushButton*>())
            if (b->text() != "Done") other = b;
        // The loop keeps the last button other than "Done"; if there is none, the key goes to the
        // window itself.
        QWidget* target = other ? static_cast<QWidget*>(other) : open.data();
        QTest::keyClick(target, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(rig.window->window(), nullptr) << key;
        EXPECT_FALSE(rig.window->refreshing());
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty vector.
        EXPECT_TRUE(rig.calls.empty()) << rig.calls.front();
        // No event loop runs in the test, so the window's deferred deletion has to be carried out
        // by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(open, nullptr);
    }
}

TEST(SetupWindowTest, AllowWaitsForMacOSOnceAndShowsTheAnswer) {
    SetupRig rig;
    rig.window->show();
    rig.drain();
    ASSERT_NE(rig.window->window(), nullptr);
    EXPECT_EQ(rig.stateOf("terminal"), "Allow control");

    // The row's own button: its checklist is replaced, and deleted only once the click is over.
    auto buttons = rig.checklist()->findChildren<QPushButton*>();
    auto allow = std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->text() == "Allow"; });
    ASSERT_NE(allow, buttons.end());
    // Both the button and its checklist are watched through QPointers, since the click replaces
    // the very widgets it came from.
    QPointer<QPushButton> pressed = *allow;
    QPointer<QWidget> before = rig.checklist();
    QTest::mouseClick(pressed, Qt::LeftButton);
    // The button has to outlive its own click; deleting it inside the handler would leave Qt
    // working on a destroyed object.
    ASSERT_NE(pressed, nullptr);
    EXPECT_FALSE(before->isVisible());
    EXPECT_EQ(rig.stateOf("terminal"), "Waiting for macOS");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(before, nullptr);
    rig.window->perform(SetupAction::allow("com.apple.Terminal"));  // pressed again meanwhile
    // Set before the drain, so the refresh after the answer reads "denied". The rig's ask lambda
    // returns allowed, so "Denied" in the row shows that the text comes from the status read
    // afterwards and not from that return value.
    rig.next = status(false, Permission::denied);
    rig.drain();
    // The click and the perform() above both came before the drain, yet one request goes out: an
    // id still waiting for its answer is not asked about again.
    EXPECT_EQ(std::count(rig.calls.begin(), rig.calls.end(), "ask com.apple.Terminal"), 1);
    EXPECT_TRUE(rig.window->asking().empty());
    EXPECT_EQ(rig.stateOf("terminal"), "Denied");
}

TEST(SetupWindowTest, ButtonsOpenTheRightPlaces) {
    struct Case {
        SetupAction action;
        bool handlesCodex, codexInstalled, trusted;
        Permission systemEvents;
        std::vector<std::string> calls;
    };
    // For Codex, a handler for its links comes first, then launching the installed app, and with
    // neither nothing happens. allowTabs first queries System Events, prompts if that was not
    // asked yet, and requests accessibility only when it is not trusted.
    const Case cases[] = {
        {SetupAction::of(SetupAction::Kind::openAutomationSettings), false, false, true, Permission::allowed,
         {std::string("open ") + SetupWindow::kAutomationSettings}},
        {SetupAction::of(SetupAction::Kind::openCodexSettings), true, true, true, Permission::allowed,
         {"open codex://settings"}},
        {SetupAction::of(SetupAction::Kind::openCodexSettings), false, true, true, Permission::allowed,
         {"launch com.openai.codex"}},
        {SetupAction::of(SetupAction::Kind::openCodexSettings), false, false, true, Permission::allowed, {}},
        {SetupAction::of(SetupAction::Kind::getClaudeCode), false, false, true, Permission::allowed,
         {std::string("open ") + SetupWindow::kClaudeCodeSetup}},
        {SetupAction::of(SetupAction::Kind::allowTabs), false, false, false, Permission::notAsked,
         {"automation com.apple.systemevents", "ask com.apple.systemevents", "ask accessibility"}},
        {SetupAction::of(SetupAction::Kind::allowTabs), false, false, true, Permission::allowed,
         {"automation com.apple.systemevents"}},
    };
    for (const Case& c : cases) {
        SetupRig rig;
        rig.handlesCodex = c.handlesCodex;
        rig.codexInstalled = c.codexInstalled;
        rig.trusted = c.trusted;
        rig.automationAnswer = c.systemEvents;
        rig.window->perform(c.action);
        rig.drain();
        // The whole list is compared, so an extra call or a different order fails as well as a
        // missing one.
        EXPECT_EQ(rig.calls, c.calls) << static_cast<int>(c.action.kind);
    }
}

// On a machine without a colour emoji font the marks' emoji would draw as boxes:
// each row's mark shows the emoji where it draws, else a symbol that does.
TEST(SetupWindowTest, EveryRowMarkDrawsWithTheFontsAtHand) {
    qtApp();
    SetupStatus s = status(false, Permission::denied);
    // A missing Claude, a working Codex hook and a denied terminal give the rows different states,
    // so that more than one kind of mark is likely to be drawn.
    s.claudeInstalled = false;
    s.hooks.codex = HookStatus::Agent::ok();
    SetupChecklist checklist(s, [](const SetupAction&) {}, [] {});
    const QList<QLabel*> marks = checklist.findChildren<QLabel*>("mark");
    ASSERT_FALSE(marks.isEmpty());
    const auto drawsWhole = &SetupChecklist::drawsWhole;
    EXPECT_TRUE(drawsWhole("Done", marks.front()->font()));
    EXPECT_FALSE(drawsWhole(QString::fromUcs4(U"\U0010FFFD"), marks.front()->font()));  // no font has it
    for (QLabel* mark : marks) {
        EXPECT_FALSE(mark->text().isEmpty());
        EXPECT_TRUE(drawsWhole(mark->text(), mark->font())) << mark->text().toStdString();
    }
    // Goes through the marks by value too, so the check does not depend on which of them the rows
    // above happened to use.
    for (SetupRow::Mark m : {SetupRow::Mark::done, SetupRow::Mark::waiting, SetupRow::Mark::problem,
                             SetupRow::Mark::info}) {
        const QFont font = marks.front()->font();
        const QString shown = SetupChecklist::markText(m, font);
        EXPECT_TRUE(drawsWhole(shown, font)) << shown.toStdString();
        const QString symbol = QString::fromUtf8(SetupChecklist::markSymbol(m));
        // Where the font draws markSymbol's text, markText has to return exactly that. Where it
        // cannot, the replacement is free as long as it draws, so the test passes on machines with
        // different fonts.
        if (drawsWhole(symbol, font)) {
            EXPECT_EQ(shown, symbol);
        }
    }
}

}  // namespace
}  // namespace brindlecove
