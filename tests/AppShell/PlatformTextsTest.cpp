// Every text builder of the HUD, the tray's menu, the setup window and its alerts, with and
// without a tray and a terminal that can be driven, and with every combination of hot keys
// registered: none says what this desktop does not have (macOS, its System Settings, a menu
// bar, terminal titles where none arrive), writes a key in glyphs this keyboard lacks, or
// offers a key that is not registered.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "AppShellModel/PanelRules.h"
#include "AppShellModel/StatusMenu.h"
#include "Brindlecove/HookSetup.h"
#include "Brindlecove/SetupStatus.h"
#include "ScreensModel/ContentRules.h"
#include "ScreensModel/HeaderRules.h"
#include "ScreensModel/Prompts.h"
#include "WindowFeature/HotKeyHints.h"

namespace brindlecove {
namespace {

// Stands in for the real dialogs: each prompt's wording is recorded in `texts` and nothing is
// shown. Every alert gets a default answer and every folder request gets none, so a prompt runs to
// its end without a user.
class CollectingDialogs final : public Dialogs {
public:
    AlertAnswer run(const Alert& alert) noexcept override {
        texts.push_back(alert.message);
        texts.push_back(alert.informative);
        for (const auto& b : alert.buttons) texts.push_back(b);
        return {};
    }
    std::optional<std::string> chooseFolder(const std::string& prompt) noexcept override {
        texts.push_back(prompt);
        return std::nullopt;
    }
    std::vector<std::string> texts;
};

// Walks the menu depth first, so a submenu's entries follow their parent's. Empty titles,
// subtitles and shortcuts are pushed too; they do no harm, as neither a refused word nor a key can
// be found in an empty string.
void addMenu(std::vector<std::string>& out, const Menu& items) {
    for (const MenuItem& e : items) {
        out.push_back(e.title);
        out.push_back(e.subtitle);
        out.push_back(e.shortcut);
        addMenu(out, e.items);
    }
}

// The setup states that reach every row text.
std::vector<SetupStatus> setupStates(bool drivable) {
    std::vector<SetupStatus> states;
    // Three permissions times asking or not give six states. The other fields hang on the
    // permission instead of adding loops: Claude counts as not installed only when denied, and the
    // Codex hooks are in place only when allowed.
    for (Permission p : {Permission::notAsked, Permission::allowed, Permission::denied}) {
        for (bool asking : {false, true}) {
            SetupStatus s;
            s.drivable = drivable;
            s.claudeInstalled = p != Permission::denied;
            s.codexInstalled = true;
            s.hooks.codex = p == Permission::allowed ? HookStatus::Agent::ok() : HookStatus::Agent::absent();
            s.terminal = p;
            s.iterm = p;
            s.tabs = p;
            s.unsupportedRunning = {"Ghostty"};
            if (asking) s.asking = {std::string(SetupStatus::terminalID), std::string(SetupStatus::itermID)};
            states.push_back(s);
        }
    }
    return states;
}

// Gathers the texts into one flat list; the order is of no matter, since the test looks at each
// text by itself. A text builder not called here goes unchecked, so a new one has to be added.
std::vector<std::string> allTexts(bool tray, bool drivable, const HotKeyHints& keys) {
    std::vector<std::string> out;
    for (const SetupStatus& s : setupStates(drivable)) {
        out.push_back(s.required());
        for (const SetupRow& r : s.rows()) {
            out.insert(out.end(), {r.title, r.subtitle, r.state, r.loss.value_or("")});
            if (r.button) out.push_back(r.button->title);
        }
    }
    out.push_back(HeaderHints::eyeTip(&keys));
    if (tray) out.push_back(HeaderHints::hideTip(&keys));  // the hide button shows only with a tray
    out.push_back(HeaderHints::skittishTitle(&keys));
    out.push_back(HeaderHints::stub(PanelMode(Expanded{}), &keys));
    out.push_back(HeaderHints::stub(PanelMode(Minimized{}), &keys));
    out.insert(out.end(), {ContentRules::sessionLogTitle, ContentRules::resetSizeTitle, ContentRules::quitTitle});
    if (tray) out.push_back(ContentRules::hideTitle);
    // The menu is built both with and without its quit entry. The shortcut comes from the same
    // hints as the other texts, so the menu is held to the same registered keys.
    for (bool within : {false, true}) {
        StatusMenu::State state;
        state.skittishKey = keys.label('S');
        state.bundled = true;
        state.quit = !within;
        state.openers = {{"Terminal", "com.apple.Terminal"}, {"iTerm", "com.googlecode.iterm2"}};
        addMenu(out, StatusMenu::build(state, {}));
    }
    out.push_back(StatusMenu::toolTip(keys));
    out.push_back(PanelRules::skittishNote(keys.label('S'), tray));
    // The prompts below write into this object as they run, so its texts can be copied to the list
    // only after the last of them.
    CollectingDialogs dialogs;
    SetupPrompts::askToSetUp(dialogs, tray);
    SetupPrompts::codexTrust(dialogs);
    SetupPrompts::failed(dialogs, "");
    SetupPrompts::confirmUninstall(dialogs, true);
    SetupPrompts::confirmUninstall(dialogs, false);
    SetupPrompts::notMoved(dialogs);
    ToolsPrompt::install(dialogs);
    const Alert none = NoTerminal::alert();
    out.insert(out.end(), {none.message, none.informative});
    out.insert(out.end(), dialogs.texts.begin(), dialogs.texts.end());
    out.push_back(Prompts::renameLabel(drivable));
    return out;
}

TEST(PlatformTexts, SayOnlyWhatThisDesktopHasAndOfferOnlyRegisteredKeys) {
    // One or more modifiers, then a single capital or dot, which is captured: "Ctrl+Alt+Super+H"
    // gives H. The lookahead turns down a capital that begins a word; without it "Ctrl+Shift"
    // would count as the key S.
    const std::regex key("(?:(?:Ctrl|Alt|Shift|Super)\\+)+([A-Z.])(?![a-z])");
    for (bool tray : {true, false}) {
        for (bool drivable : {true, false}) {
            // Four sets of registered letters, from none to all of I, M, H and S, run for each
            // tray and terminal choice: 16 rounds.
            for (const std::string registered : {"", "IMHS", "IH", "S"}) {
                HotKeyHints keys;
                for (char letter : registered) keys.set(letter, true);
                SCOPED_TRACE(std::string(tray ? "tray" : "no tray") + (drivable ? ", terminal" : ", no terminal") +
                             ", keys " + registered);
                std::vector<std::string> refused = {"menu bar", "menu-bar", "\u2303", "\u2325", "\u2318"};
                // Where a terminal can be driven its permissions and titles are real, and the
                // checklist keeps its own words for them.
                if (!drivable) refused.insert(refused.end(), {"macOS", "System Settings", "the Terminal's title"});
                for (const std::string& text : allTexts(tray, drivable, keys)) {
                    for (const std::string& word : refused) EXPECT_EQ(text.find(word), std::string::npos) << text;
                    // The iterator refers to both `text` and `key` without copying them, so both
                    // must outlive this loop. It finds every key in a text, not just the first.
                    for (auto it = std::sregex_iterator(text.begin(), text.end(), key); it != std::sregex_iterator();
                         ++it) {
                        const std::string letter = (*it)[1];
                        // A key outside the round's set fails, and so does any letter that is in
                        // none of the sets, such as Z.
                        EXPECT_NE(registered.find(letter), std::string::npos) << "unregistered key in: " << text;
                    }
                }
            }
        }
    }
}

TEST(PlatformTexts, KeysAreWrittenFromTheModifiersRegistered) {
    using K = HotKeyHints;
    EXPECT_EQ(K::keyText(K::kModifiers, "H"), "Ctrl+Alt+Super+H");
    EXPECT_EQ(K::keyText(K::kControl, "Z"), "Ctrl+Z");
    EXPECT_EQ(K::keyText(K::kControl | K::kShift, "Z"), "Ctrl+Shift+Z");
    EXPECT_EQ(K::keyText(K::kControl, "."), "Ctrl+.");
    HotKeyHints keys;
    int changes = 0;
    keys.changed.connect([&] { ++changes; });
    keys.set('S', true, K::kControl | K::kOption);
    EXPECT_EQ(keys.label('S'), "Ctrl+Alt+S");
    // Setting the same letter with the same modifiers again changes nothing and is not announced,
    // so the count stays at 1.
    keys.set('S', true, K::kControl | K::kOption);
    EXPECT_EQ(changes, 1);
    // Left out, the modifiers are the default three, not those set before: the label goes from
    // Ctrl+Alt+S to Ctrl+Alt+Super+S, which is the second change.
    keys.set('S', true);
    EXPECT_EQ(keys.offering("Skittish mode", 'S'), "Skittish mode  Ctrl+Alt+Super+S");
    // Unregistering is the third change, and the offer falls back to the bare title, without the
    // two spaces that set off a key.
    keys.set('S', false);
    EXPECT_EQ(keys.offering("Skittish mode", 'S'), "Skittish mode");
    EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace brindlecove
