/*
 * Checks hot keys from registration to effect, with StubHotKeys in place of the system. Each
 * HotKey takes the next id from a shared counter and registers under it; the stub refuses at once
 * or, with holdAnswers set, leaves the answer open until answerHeld(). A press is passed on by id
 * to the key's callback. HotKeyActions::perform() is tested apart from the keys, on a HUDWindow
 * with settings in memory.
 */
#include "AppShellModel/HotKeys.h"

#include <gtest/gtest.h>

#include "WindowFeature/HUDWindow.h"
#include "support/WindowFeatureFakes.h"
#include "support/StubHotKeys.h"

namespace brindlecove {
namespace {

using testing::MemoryWindowSettings;

TEST(HotKeyTest, FailedRegistrationIsLoggedAndLaterIdsKeepTheirPlaces) {
    StubHotKeys keys;
    std::vector<std::string> log;
    auto logged = [&](const std::string& line) { log.push_back(line); };
    // next() shows the coming id without using it up. The counter carries on across tests, so ids
    // are compared relative to this value.
    const std::uint32_t first = HotKey::next();
    std::vector<std::unique_ptr<HotKey>> made;
    std::vector<std::string> pressed;
    for (const HotKeyCombo& c : hotKeyCombos)
        made.push_back(std::make_unique<HotKey>(
            keys, c.key, c.modifiers, [&pressed, c] { pressed.emplace_back(c.letter); }, logged));

    ASSERT_EQ(keys.asked().size(), 4u);
    // One code for each combo, in the order I, M, H, S. That order also fixes the ids: M is first
    // + 1 and S is first + 3.
    const std::uint32_t codes[] = {34, 46, 4, 1};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(made[i]->id(), first + i);
        EXPECT_FALSE(made[i]->registered());
        EXPECT_EQ(keys.asked()[i], (StubHotKeys::Registration{codes[i], 0x1900, 0x48554448, first + i}));
    }
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "Brindlecove: couldn't register a hot key (-9878); another app may have it");
    // The four refused registrations used up their ids all the same, so a failure does not shift
    // the ids of the keys after it.
    EXPECT_EQ(HotKey::next(), first + 4);

    // Presses reach only the key of their id; an unknown id is not handled.
    EXPECT_TRUE(keys.press(first + 1));
    EXPECT_TRUE(keys.press(first + 3));
    EXPECT_FALSE(keys.press(first + 40));
    EXPECT_EQ(pressed, (std::vector<std::string>{"M", "S"}));

    // A key that is gone takes its press but does nothing.
    made[1].reset();
    // The id is still known, so the press counts as handled, unlike first + 40 above. The callback
    // went with the key, and `pressed` stays at two.
    EXPECT_TRUE(keys.press(first + 1));
    EXPECT_EQ(pressed.size(), 2u);
}

TEST(HotKeyTest, AnAnswerThatComesLaterDecidesAndAKeyGoneMeanwhileIgnoresIt) {
    StubHotKeys keys;
    // Must be set before the keys are made, since they register in their constructors.
    keys.holdAnswers = true;
    std::vector<std::string> log;
    std::vector<std::pair<std::string, bool>> answers;
    std::vector<std::unique_ptr<HotKey>> made;
    for (const HotKeyCombo& c : hotKeyCombos)
        made.push_back(std::make_unique<HotKey>(
            keys, c.key, c.modifiers, [] {}, [&](const std::string& line) { log.push_back(line); },
            [&answers, c](bool registered) { answers.emplace_back(std::string(c.letter), registered); }));
    for (const auto& key : made) {
        // "Not answered" and "not registered" are separate: after a refusal answered() is true
        // while registered() stays false.
        EXPECT_FALSE(key->answered());
        EXPECT_FALSE(key->registered());
    }
    // The S key is destroyed while its answer is still open; the later answer must not reach its
    // callback.
    made[3].reset();
    // The X server grants I and H and refuses M (another client holds it).
    keys.answerHeld(10, {made[0]->id(), made[2]->id()});
    EXPECT_TRUE(made[0]->registered());
    EXPECT_FALSE(made[1]->registered());
    EXPECT_TRUE(made[1]->answered());
    EXPECT_TRUE(made[2]->registered());
    // Three answers for four keys: S is absent. Only the refusal of M is logged, with the code 10
    // given to answerHeld().
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, bool>>{{"I", true}, {"M", false}, {"H", true}}));
    EXPECT_EQ(log, std::vector<std::string>{"Brindlecove: couldn't register a hot key (10); another app may have it"});
}

// `visible` is what perform() is told about the panel; the fields after it are the expected window
// flags and the number of show/hide calls.
struct ActionCase {
    HotKeyCommand command;
    bool visible;
    bool invisibleAfter, stubAfter, skittishAfter;
    int toggled;
};

TEST(HotKeyActionsTest, OnlyTheShowHideKeyActsOnAHiddenPanel) {
    const ActionCase cases[] = {
        {HotKeyCommand::toggleInvisible, true, true, false, false, 0},
        {HotKeyCommand::toggleInvisible, false, false, false, false, 0},
        {HotKeyCommand::toggleStub, true, false, true, false, 0},
        {HotKeyCommand::toggleStub, false, false, false, false, 0},
        {HotKeyCommand::toggleSkittish, true, false, false, true, 0},
        {HotKeyCommand::toggleSkittish, false, false, false, false, 0},
        {HotKeyCommand::toggleHidden, false, false, false, false, 1},
        {HotKeyCommand::toggleHidden, true, false, false, false, 1},
    };
    for (const ActionCase& c : cases) {
        // A new window for each case starts with its modes off, so a flag that is on afterwards
        // was set by this command.
        MemoryWindowSettings settings;
        HUDWindow window(settings);
        int toggled = 0;
        HotKeyActions::perform(c.command, window, c.visible, [&] { ++toggled; });
        // Puts command and visibility into one number for a failure message: a command of value 2
        // on a visible panel gives 21.
        SCOPED_TRACE(static_cast<int>(c.command) * 10 + c.visible);
        EXPECT_EQ(window.invisible(), c.invisibleAfter);
        EXPECT_EQ(window.stub(), c.stubAfter);
        EXPECT_EQ(window.skittish(), c.skittishAfter);
        EXPECT_EQ(toggled, c.toggled);
    }
}

}  // namespace
}  // namespace brindlecove
