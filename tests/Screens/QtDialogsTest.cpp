/*
 * Runs alerts and the folder panel as real Qt dialogs and checks their texts, buttons, accessory
 * widgets and answers. An alert description becomes a message box, which a test reads either
 * straight after building or while it runs modally. A modal run returns when the box is answered,
 * so whenModal has to queue the answer before the call that opens the box. The queued code then
 * works inside the dialog's own event loop, and the result comes back as a button index in the
 * alert's own order, with the pop-up's selection beside it.
 */
#include "Screens/QtDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "Core/WindowTriggers.h"
#include "support/QtApp.h"
#include "support/ScreensModelFakes.h"

namespace brindlecove {
namespace {

// The button titles of a box, left to right as drawn.
std::vector<std::string> titlesInOrder(QMessageBox& box) {
    // The buttons get their x positions from the layout when the box is shown, so the sort below
    // would have nothing reliable to compare on a hidden box.
    box.show();
    auto buttons = box.buttons();
    std::sort(buttons.begin(), buttons.end(),
              [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    std::vector<std::string> titles;
    for (auto* b : buttons) titles.push_back(b->text().toStdString());
    box.hide();
    return titles;
}

// Answers the next modal alert, once it is up, through `act`.
void whenModal(std::function<void(QMessageBox&)> act) {
    // A zero timer fires on the next turn of an event loop, which is the one the modal box starts.
    // The lambda copies `act` because whenModal has returned by then.
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failed assertion here leaves only this lambda, so `act` is skipped while the test
        // itself goes on.
        ASSERT_NE(box, nullptr);
        act(*box);
    });
}

QPushButton* buttonTitled(QMessageBox& box, const QString& title) {
    for (auto* b : box.buttons())
        if (b->text() == title) return qobject_cast<QPushButton*>(b);
    return nullptr;
}

TEST(QtDialogsTest, ConfirmAlert_HasItsTextsButtonsInOrderDefaultAndEscape) {
    // Qt needs the application object before the first widget is made, so this call opens each
    // test.
    testing::qtApp();
    const Alert alert{"Delete group?",
                      "Its sessions stay where they are; only the grouping goes.",
                      {"Delete", "Cancel"},
                      {}};
    auto box = QtDialogs::build(alert);
    EXPECT_EQ(box->text(), "Delete group?");
    EXPECT_EQ(box->informativeText(), "Its sessions stay where they are; only the grouping goes.");
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(titlesInOrder(*box), (std::vector<std::string>{"Delete", "Cancel"}));
    EXPECT_EQ(box->defaultButton()->text(), "Delete");
    // With {"Delete", "Cancel"} Return belongs to the first title and Escape to "Cancel", so the
    // default is the first button even though it is the one that acts.
    EXPECT_EQ(box->escapeButton()->text(), "Cancel");
}

TEST(QtDialogsTest, ThreeButtons_StayInTheOrderAdded) {
    testing::qtApp();
    const Alert alert{"m", "i", {"Create", "Choose\u2026", "Cancel"}, Alert::PopUp{{"~/a", "/b"}}};
    auto box = QtDialogs::build(alert);
    // Qt's button box arranges buttons by role and platform convention, so the order of the
    // alert's list has to be kept on purpose.
    EXPECT_EQ(titlesInOrder(*box), (std::vector<std::string>{"Create", "Choose\u2026", "Cancel"}));
}

TEST(QtDialogsTest, PopUp_ListsTheItemsWithTheFirstSelectedAtItsSize) {
    testing::qtApp();
    const Alert alert{"m", "i", {"Create", "Cancel"}, Alert::PopUp{{"~/code/a", "/srv/b"}}};
    auto box = QtDialogs::build(alert);
    // The pop-up and the rename field share the object name "accessory"; the widget type in the
    // lookup tells them apart.
    auto* popUp = box->findChild<QComboBox*>("accessory");
    ASSERT_NE(popUp, nullptr);
    EXPECT_FALSE(popUp->isEditable());
    ASSERT_EQ(popUp->count(), 2);
    EXPECT_EQ(popUp->itemText(0), "~/code/a");
    EXPECT_EQ(popUp->currentIndex(), 0);
    EXPECT_EQ(popUp->size(), QSize(240, 26));
}

TEST(QtDialogsTest, RunningAnAlert_AnswersTheChosenButtonAndSelection) {
    testing::qtApp();
    QtDialogs dialogs;
    const Alert alert{"m", "i", {"Create", "Choose\u2026", "Cancel"}, Alert::PopUp{{"a", "b", "c"}}};
    // The selection has to be set before the click, since the click ends the modal run and the
    // answer is taken from it. Index 2 is "c", and "Create" is button 0.
    whenModal([](QMessageBox& box) {
        box.findChild<QComboBox*>("accessory")->setCurrentIndex(2);
        buttonTitled(box, "Create")->click();
    });
    AlertAnswer a = dialogs.run(alert);
    EXPECT_EQ(a.button, 0u);
    EXPECT_EQ(a.selected, 2u);

    whenModal([](QMessageBox& box) { buttonTitled(box, "Choose\u2026")->click(); });
    EXPECT_EQ(dialogs.run(alert).button, 1u);
}

TEST(QtDialogsTest, EscapeAnswersCancel_ReturnAnswersTheFirst) {
    testing::qtApp();
    QtDialogs dialogs;
    const Alert alert{"m", "i", {"Install", "Cancel"}, {}};
    // The keys go to the box itself, not to a button, so this checks the escape and default
    // buttons: Cancel is index 1, Install index 0.
    whenModal([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.run(alert).button, 1u);
    whenModal([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_EQ(dialogs.run(alert).button, 0u);
}

TEST(QtDialogsTest, Rename_StartsInTheFieldAndDeliversTheTrimmedName) {
    testing::qtApp();
    QtDialogs dialogs;
    Prompts prompts(dialogs);
    testing::HUDRig rig;
    SessionRecord r = testing::record("s1");
    // Title and name differ so that the field's "Old" can only have come from the name.
    r.title = "zsh";
    r.name = "Old";
    whenModal([](QMessageBox& box) {
        auto* field = box.findChild<QLineEdit*>("accessory");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), "Old");
        EXPECT_EQ(field->size(), QSize(240, 24));
        EXPECT_EQ(box.text(), "Rename session");
        EXPECT_EQ(box.informativeText(), "Name (leave empty to use the Terminal's title):");
        // Focus is checked one event loop turn later, once the box has had time to hand it to the
        // field. Passing the box as context drops the call if the box goes first.
        QTimer::singleShot(0, &box, [&box, field] {
            EXPECT_TRUE(field->hasFocus() || QApplication::focusWidget() == field);
            // What is typed replaces the name shown.
            QTest::keyClicks(field, "  New name ");
            buttonTitled(box, "Rename")->click();
        });
    });
    prompts.rename(r, rig.hud);
    ASSERT_EQ(rig.sent.size(), 1u);
    ASSERT_TRUE(rig.sent[0].is<RenameSession>());
    // The typed text has two spaces before and one after; only the inner one survives, and nothing
    // of "Old" is left.
    EXPECT_EQ(rig.sent[0].as<RenameSession>().to, "New name");
}

TEST(QtDialogsTest, AProblemAlert_HasTheSingleOK) {
    testing::qtApp();
    QtDialogs dialogs;
    Problem p{Rejection{NoFlow{"Frobnicate"}}};
    whenModal([](QMessageBox& box) {
        EXPECT_EQ(box.text(), "Nothing handles that yet");
        EXPECT_EQ(box.informativeText(), "No flow for Frobnicate (a wiring bug).");
        ASSERT_EQ(box.buttons().size(), 1);
        // The click is also what lets the show call below return.
        box.buttons().front()->click();
    });
    Problems::show(dialogs, p);
}

TEST(QtDialogsTest, FolderPanel_PicksOneFolderUnderItsPrompt) {
    testing::qtApp();
    auto panel = QtDialogs::folderPanel("Start here");
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(panel->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Start here");

    QtDialogs dialogs;
    // The folder panel is no QMessageBox, so whenModal cannot answer it. This timer looks every 10
    // ms until a file dialog is visible and then rejects it, so it does not matter how soon the
    // panel appears.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        for (auto* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) d->reject();
    });
    closer.start(10);
    // A rejected panel gives an empty result, not a folder.
    EXPECT_FALSE(dialogs.chooseFolder("Start here"));
}

}  // namespace
}  // namespace brindlecove
