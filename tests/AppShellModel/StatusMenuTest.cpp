/*
 * Checks the tray menu as plain data, before a toolkit draws it. StatusMenu::build() takes a
 * State, which decides what appears and what is ticked, and Actions, which the entries call when
 * chosen. lines() flattens the entries to text so a whole menu can be compared at once, and
 * Recorder supplies actions that write down what was chosen. The tests near the end cover the
 * count shown beside the icon and the stored appearance.
 */
#include "AppShellModel/StatusMenu.h"

#include <gtest/gtest.h>

#include "PlatformAdapter/UserDefaults.h"
#include "support/ScratchFolder.h"

namespace brindlecove {
namespace {

using testing::ScratchFolder;

// Each entry as one line: its kind, title, marks, subtitle and shortcut.
std::vector<std::string> lines(const StatusMenuItems& items) {
    std::vector<std::string> out;
    for (const StatusEntry& e : items) {
        // A separator has nothing else to show, so the remaining fields are skipped.
        if (e.kind == StatusEntry::Kind::separator) {
            out.push_back("---");
            continue;
        }
        std::string line = (e.checked ? "[x] " : "") + e.title;
        if (!e.enabled) line += " (disabled)";
        if (!e.subtitle.empty()) line += " / " + e.subtitle;
        if (!e.shortcut.empty()) line += " " + e.shortcut;
        // Of the entries in a submenu only tick and title are written, all on the parent's line,
        // as in "Appearance > Match System Light [x] Dark".
        if (e.kind == StatusEntry::Kind::submenu) {
            line += " >";
            for (const StatusEntry& s : e.items) line += " " + std::string(s.checked ? "[x] " : "") + s.title;
        }
        out.push_back(line);
    }
    return out;
}

// The actions hold `this`, so a Recorder must outlive the menus built from them. checkForUpdates
// is left unset on purpose of the menu's rule: without that action there is no such entry.
struct Recorder {
    std::vector<std::string> done;
    StatusMenu::Actions actions() {
        StatusMenu::Actions a;
        a.setMode = [this](CompanionMode m) { done.push_back("mode " + std::string(companionMode::rawValue(m))); };
        // An empty choice means "The one you used last" and is recorded as "choice none".
        a.setChoice = [this](const std::optional<std::string>& id) { done.push_back("choice " + id.value_or("none")); };
        a.setAppearance = [this](Appearance ap) { done.push_back(std::string("appearance ") + appearance::rawValue(ap)); };
        a.toggleSkittish = [this] { done.push_back("skittish"); };
        a.showSetup = [this] { done.push_back("setup"); };
        a.uninstall = [this] { done.push_back("uninstall"); };
        a.quit = [this] { done.push_back("quit"); };
        return a;
    }
};

// Returns the first entry with that title, as a reference into `items`, so the menu must be kept
// in a variable while the result is used.
const StatusEntry& titled(const StatusMenuItems& items, const std::string& title) {
    for (const StatusEntry& e : items)
        if (e.title == title) return e;
    // Static, so that the reference stays valid after a failed search; the failure itself is
    // recorded and the test goes on.
    static StatusEntry none;
    ADD_FAILURE() << "no entry " << title;
    return none;
}

TEST(StatusMenuTest, FullMenuHoldsEveryItemInOrderWithItsExactText) {
    Recorder r;
    StatusMenu::Actions actions = r.actions();
    // Setting this action is what adds "Check for Updates…" to the menu.
    actions.checkForUpdates = [&] { r.done.push_back("updates"); };
    StatusMenu::State state;
    state.mode = CompanionMode::local;
    // Shown because the mode is not off; the same field is left out of the smallest menu further
    // down.
    state.problem = "Ollama isn't running";
    // Two terminals make a choice worth offering. No choice is set, so the tick falls on "The one
    // you used last".
    state.openers = {{"Terminal", "com.apple.Terminal"}, {"iTerm", "com.googlecode.iterm2"}};
    state.appearance = Appearance::dark;
    state.skittish = true;
    // Brings in the Setup and Uninstall entries, which are missing when the flag is left at its
    // default.
    state.bundled = true;

    EXPECT_EQ(lines(StatusMenu::build(state, actions)),
              (std::vector<std::string>{
                  "Companion (disabled)",
                  "Off / Reads nothing.",
                  "[x] Local / A model in Ollama. Nothing leaves this computer.",
                  "Haiku / Finished turns go to Anthropic, Codex ones too.",
                  "---",
                  "Ollama isn't running (disabled)",
                  "---",
                  "Open sessions in (disabled)",
                  "[x] The one you used last",
                  "Terminal",
                  "iTerm",
                  "---",
                  "Appearance > Match System Light [x] Dark",
                  "[x] Skittish mode Ctrl+Alt+Super+S",
                  "Setup\u2026",
                  "Uninstall Brindlecove\u2026",
                  "Check for Updates\u2026",
                  "Quit Brindlecove",
              }));
}

TEST(StatusMenuTest, AHotKeyThatDoesNotWorkIsOfferedNowhere) {
    Recorder r;
    StatusMenu::State state;
    // An empty key means that the hot key is not working: the entry stays in the menu but carries
    // no shortcut.
    state.skittishKey = "";
    bool labelled = false;
    for (const StatusEntry& e : StatusMenu::build(state, r.actions()))
        if (e.title == "Skittish mode") labelled = !e.shortcut.empty();
    EXPECT_FALSE(labelled);

    // New hints hold no working key, so the tooltip starts out without a shortcut; set() adds the
    // one for H once it works.
    HotKeyHints keys;
    EXPECT_EQ(StatusMenu::toolTip(keys), "Show or hide Brindlecove");
    keys.set('H', true);
    EXPECT_EQ(StatusMenu::toolTip(keys), "Show or hide Brindlecove  Ctrl+Alt+Super+H");
}

TEST(StatusMenuTest, SmallestMenuLeavesOutProblemTerminalsSetupAndUpdates) {
    Recorder r;
    StatusMenu::State state;
    state.problem = "left over";  // mode off: not shown
    // With a single terminal there is nothing to choose between, so the whole "Open sessions in"
    // section is left out, its separator included.
    state.openers = {{"Terminal", "com.apple.Terminal"}};
    EXPECT_EQ(lines(StatusMenu::build(state, r.actions())),
              (std::vector<std::string>{
                  "Companion (disabled)",
                  "[x] Off / Reads nothing.",
                  "Local / A model in Ollama. Nothing leaves this computer.",
                  "Haiku / Finished turns go to Anthropic, Codex ones too.",
                  "---",
                  "Appearance > [x] Match System Light Dark",
                  "Skittish mode Ctrl+Alt+Super+S",
                  "Quit Brindlecove",
              }));
}

TEST(StatusMenuTest, ItemsCarryOutTheirChoice) {
    Recorder r;
    StatusMenu::State state;
    state.openers = {{"Terminal", "com.apple.Terminal"}, {"iTerm", "com.googlecode.iterm2"}};
    // The choice is matched by id, not by title, and takes the tick away from "The one you used
    // last".
    state.choice = "com.googlecode.iterm2";
    state.bundled = true;
    StatusMenuItems menu = StatusMenu::build(state, r.actions());
    EXPECT_TRUE(titled(menu, "iTerm").checked);
    EXPECT_FALSE(titled(menu, "The one you used last").checked);
    // The order here is the order expected in `done`. choose() acts at once on this plain menu, so
    // no event loop is needed.
    for (const char* title : {"Haiku", "iTerm", "The one you used last", "Skittish mode", "Setup\u2026",
                              "Uninstall Brindlecove\u2026", "Quit Brindlecove"})
        titled(menu, title).choose();
    // Entries of the submenu are Match System, Light and Dark, so index 1 is Light.
    titled(menu, "Appearance").items[1].choose();
    EXPECT_EQ(r.done, (std::vector<std::string>{"mode haiku", "choice com.googlecode.iterm2", "choice none",
                                                "skittish", "setup", "uninstall", "quit", "appearance light"}));
}

TEST(StatusMenuTest, CountShowsOnlyFromOne) {
    // Zero and negative counts give an empty title, so no number is shown beside the icon.
    EXPECT_EQ(StatusMenu::countTitle(0), "");
    EXPECT_EQ(StatusMenu::countTitle(-2), "");
    EXPECT_EQ(StatusMenu::countTitle(3), "3");
    EXPECT_EQ(StatusMenu::countTitle(12), "12");
}

TEST(AppearanceTest, OnlyExactLowerCaseWordsChooseLightOrDark) {
    EXPECT_EQ(appearance::fromRaw("light"), Appearance::light);
    EXPECT_EQ(appearance::fromRaw("dark"), Appearance::dark);
    // Case matters: "Dark" is not recognised and falls back to the system's look, as does a
    // missing value.
    EXPECT_EQ(appearance::fromRaw("Dark"), Appearance::system);
    EXPECT_EQ(appearance::fromRaw("system"), Appearance::system);
    EXPECT_EQ(appearance::fromRaw(std::nullopt), Appearance::system);

    // The defaults are stored in a scratch folder, so the test starts with nothing saved and
    // leaves the user's own settings alone.
    ScratchFolder folder;
    UserDefaults defaults(folder.path(), "app.brindlecoveapp");
    EXPECT_EQ(appearance::current(defaults), Appearance::system);
    appearance::set(defaults, Appearance::dark);
    // Reads the raw word back, since the stored text has to be one that fromRaw() recognises
    // later.
    EXPECT_EQ(defaults.string("appearance"), "dark");
    EXPECT_EQ(appearance::current(defaults), Appearance::dark);
}

}  // namespace
}  // namespace brindlecove
