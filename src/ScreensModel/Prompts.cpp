/*
 * Builds the texts of modal alerts and turns their answers into results, while a Dialogs object
 * does the showing. Prompts asks and reads the answer by button index, so the order of the buttons
 * in an alert and the code that tests the index must change together. The opens and focuses
 * functions read a trigger against a snapshot and change nothing, and the alert functions beside
 * them supply the text for a trigger that can't be served. Both opens functions go through
 * reopensAny, which works out the sessions a trigger would bring back and leaves the choice by
 * agent to its caller.
 */
#include "ScreensModel/Prompts.h"

#include <algorithm>

#include "Core/Undo.h"
#include "Core/WindowTriggers.h"
#include "Kernel/Json.h"
#include "ScreensModel/HUD.h"

namespace brindlecove {

namespace {

// The same constant titles the button in the prompts and is what HeadlessDialogs searches for, so
// the two can't drift apart. The match is exact, including case.
constexpr const char* kCancel = "Cancel";

}  // namespace

// An answer starts at button 0 and moves to the index of "Cancel" when there is one. For
// {"Create", "Choose…", "Cancel"} that is 2, which groupFolder reads as no folder; for {"OK"} it
// stays 0.
AlertAnswer HeadlessDialogs::run(const Alert& alert) noexcept {
    AlertAnswer answer;
    const auto cancel = std::find(alert.buttons.begin(), alert.buttons.end(), kCancel);
    if (cancel != alert.buttons.end())
        answer.button = static_cast<std::size_t>(cancel - alert.buttons.begin());
    return answer;
}

std::optional<std::string> HeadlessDialogs::chooseFolder(const std::string&) noexcept {
    return std::nullopt;
}

// The confirming button is placed first, so index 0 means yes and "Cancel" at index 1 means no.
bool Prompts::confirm(const std::string& title, const std::string& text, const std::string& button) const {
    return dialogs_.run(Alert{title, text, {button, kCancel}, {}}).button == 0;
}

std::optional<std::string> Prompts::folder() const {
    return dialogs_.chooseFolder("Start here");
}

std::optional<std::string> Prompts::groupFolder(const std::string& name,
                                                const std::vector<std::string>& recent,
                                                const Short& shortTitle) const {
    // A pop-up needs at least one item, so an empty list skips the alert and goes to the panel.
    if (recent.empty()) return folder();
    Alert::PopUp popUp;
    // Items are added in the order of `recent`, so the selected index also finds the full path
    // there. The shown text may be shortened and is never turned back into a path. An empty
    // `shortTitle` function shows the path itself.
    for (const auto& path : recent) popUp.items.push_back(shortTitle ? shortTitle(path) : path);
    const Alert alert{"\u201C" + name + "\u201D's folder",
                      "Where its + starts new sessions.",
                      {"Create", "Choose\u2026", kCancel},
                      popUp};
    const AlertAnswer answer = dialogs_.run(alert);
    // The cases follow the button order above: 0 is "Create", 1 is "Choose…", and "Cancel" falls
    // to the default.
    switch (answer.button) {
        case 0:
            // A selection the pop-up could not have made answers nothing.
            if (answer.selected < recent.size()) return recent[answer.selected];
            return std::nullopt;
        case 1:
            return folder();
        default:
            return std::nullopt;
    }
}

std::string Prompts::renameLabel(bool terminalTitles) {
    return terminalTitles ? "Name (leave empty to use the Terminal's title):"
                          : "Name (leave empty to use the folder's name):";
}

// The field starts with the session's own name, or its title when it has none. The prompt changes
// no record itself: the new name leaves as a trigger through the HUD.
void Prompts::rename(const SessionRecord& record, const HUD& hud) const {
    const Alert alert{"Rename session",
                      renameLabel(terminalTitles_),
                      {"Rename", kCancel},
                      Alert::TextField{record.name.value_or(record.title)}};
    const AlertAnswer answer = dialogs_.run(alert);
    if (answer.button != 0) return;
    // Trimming comes first, so a name of nothing but spaces and tabs is delivered as the empty
    // name, which the label explains.
    hud.deliver(RenameSession{record.id, PromptRules::trimmed(answer.text)});
}

namespace Problems {

// Tells the kinds of problem apart by the type the variant holds, with StepFailure as the last
// case. A further kind would need its own branch before that, because std::get throws when the
// variant holds something else. The empty button lists leave the toolkit to supply its "OK".
Alert alert(const Problem& problem) {
    if (const auto* rejected = std::get_if<Rejection>(&problem.value)) {
        const auto& noFlow = std::get<NoFlow>(rejected->value);
        return Alert{
            "Nothing handles that yet", "No flow for " + noFlow.trigger + " (a wiring bug).", {}, {}};
    }
    if (const auto* unsaved = std::get_if<Unsaved>(&problem.value)) {
        if (unsaved->what == Unsaved::What::history)
            return Alert{"A session couldn't be moved to the history",
                         "Brindlecove can't write " + unsaved->file + " (" + unsaved->reason +
                             "). The session stays listed as running until it can.",
                         {},
                         {}};
        if (unsaved->what == Unsaved::What::listing)
            return Alert{"Brindlecove can't read its data folder",
                         "It can't list " + unsaved->file + " (" + unsaved->reason +
                             "), so ended sessions stay listed and new ones don't appear until it can. "
                             "It tries again every few seconds.",
                         {},
                         {}};
        // Reached for whatever kind of unsaved data is neither the history nor the listing.
        return Alert{"Changes aren't being saved",
                     "Brindlecove can't write " + unsaved->file + " (" + unsaved->reason +
                         "). It keeps your changes while it runs and writes them with the next change "
                         "once it can; quitting before that loses them.",
                     {},
                     {}};
    }
    const auto& failed = std::get<StepFailure>(problem.value);
    const auto& noTarget = std::get<NoTarget>(failed.value);
    return Alert{"That didn't run", "No subsystem runs " + noTarget.step + " (a wiring bug).", {}, {}};
}

void show(Dialogs& dialogs, const Problem& problem) {
    dialogs.run(alert(problem));
}

}  // namespace Problems

namespace ToolsPrompt {

// The answer to the alert is ignored, since the result is false whatever was clicked.
bool install(Dialogs& dialogs) {
    // Nothing here can install python3 for the developer, so the alert only says what to do.
    const Alert alert{"The session log needs python3",
                      "Install python3 (on Debian: apt install python3), then open the session log again.",
                      {"OK"},
                      {}};
    dialogs.run(alert);
    return false;
}

}  // namespace ToolsPrompt

namespace PromptRules {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // Text that is empty or all blanks has no first character to keep. Past this check the search
    // from the end must succeed too.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    // For "  a b " the first kept index is 2 and the last is 4, so 3 characters remain: "a b".
    // Blanks inside the text stay.
    return text.substr(first, last - first + 1);
}

std::string homeAbbreviated(const std::string& path, const std::string& home) {
    // An empty home would match the start of any path, so it is ruled out first.
    if (home.empty() || path.compare(0, home.size(), home) != 0) return path;
    // Only at a folder boundary: "/Users/anna" is not under "/Users/ann".
    if (path.size() > home.size() && home.back() != '/' && path[home.size()] != '/') return path;
    // With the home "/Users/ann", "/Users/ann/code" becomes "~/code", and the home folder itself
    // leaves nothing after the "~".
    return "~" + path.substr(home.size());
}

}  // namespace PromptRules

namespace {

// The sessions an undo would reopen: those of the `ReopenSessions` among its entry's reverse.
std::vector<std::string> reopenedByUndo(const UndoClick& click, const Snapshot& snapshot) {
    std::vector<std::string> out;
    // The click names an entry that the snapshot's undo list may no longer hold; then nothing
    // would reopen.
    const UndoEntry* entry = click.entryIn(snapshot.undo());
    if (!entry) return out;
    for (const StoredTrigger& stored : entry->reverse) {
        // An entry's reverse can hold other triggers, which open no session here. Stored data that
        // doesn't parse is passed over as well, and the remaining triggers still count.
        if (stored.name != ReopenSessions::kTraceName) continue;
        auto json = parseJson(stored.data);
        if (!json) continue;
        auto reopen = ReopenSessions::fromJson(json.value());
        if (reopen) out.insert(out.end(), reopen.value().sessions.begin(), reopen.value().sessions.end());
    }
    return out;
}

// Whether the trigger would open one of the sessions `opened` accepts: a resume, an undo's
// reopen (its live sessions are being closed and reopen once gone), or the Desk bar's resume.
template <class Opened>
bool reopensAny(const AnyTrigger& trigger, const Snapshot& snapshot, const Opened& opened) {
    // True for a session the snapshot knows, that has ended, isn't already reopening and passes
    // the caller's test. An unknown id gives a null record and counts as not opening.
    auto ended = [&](const std::string& id) {
        const SessionRecord* record = snapshot[id];
        // One already reopening is left alone.
        return record && record->dormant() && !record->dormant()->reopening && opened(*record);
    };
    if (const auto* reopen = trigger.get<ReopenSessions>())
        return std::any_of(reopen->sessions.begin(), reopen->sessions.end(), ended);
    if (const auto* undo = trigger.get<UndoClick>()) {
        const auto ids = reopenedByUndo(*undo, snapshot);
        return std::any_of(ids.begin(), ids.end(), [&](const std::string& id) {
            const SessionRecord* record = snapshot[id];
            const Live* live = record ? record->life.live() : nullptr;
            // An undo can come while the session it should reopen is still live. Such a session
            // counts if it is closable and passes the caller's test, although `ended` is false for
            // it.
            return ended(id) || (live && live->closable && opened(*record));
        });
    }
    // The bar's trigger carries a place and no session ids, so the Desk's rows are searched for
    // one that would resume.
    if (const auto* bar = trigger.get<RunPlaceBar>()) {
        // The Desk's bar resumes its ended rows; the other places' bars open nothing.
        if (bar->place != PlaceID::desk) return false;
        for (const SessionRecord& r : snapshot.rows(PlaceID::desk))
            if (ended(r.id)) return true;
    }
    return false;
}

}  // namespace

// New sessions and branches count whatever the snapshot holds; other triggers depend on the
// sessions they would reopen.
bool NoTerminal::opens(const AnyTrigger& trigger, const Snapshot& snapshot) {
    if (trigger.is<NewSessionFrom>() || trigger.is<NewSessionInProject>() || trigger.is<BranchSession>())
        return true;
    // A live one rides along (an undone close); a Codex app one opens its link.
    return reopensAny(trigger, snapshot, [](const SessionRecord& r) { return r.agent != Agent::codexApp; });
}

Alert NoTerminal::alert() {
    return Alert{"Brindlecove can't open a terminal on this computer",
                 "It opens sessions by driving Terminal or iTerm through an osascript-compatible program, and "
                 "this computer has neither, so nothing was started. Start the session in a terminal of your "
                 "own: it shows here once it runs.",
                 {"OK"},
                 {}};
}

// Uses the opposite agent test to NoTerminal::opens. An undo that reopens one session of each sort
// therefore makes both functions true.
bool NoCodexApp::opens(const AnyTrigger& trigger, const Snapshot& snapshot) {
    return reopensAny(trigger, snapshot, [](const SessionRecord& r) { return r.agent == Agent::codexApp; });
}

// A session that is unknown, ended or of another agent gives false. Clicking a live chat is kept
// apart from `opens` because the chat already runs, which is also why `alert` has a separate text
// for it.
bool NoCodexApp::focuses(const AnyTrigger& trigger, const Snapshot& snapshot) {
    const auto* focus = trigger.get<FocusSession>();
    if (!focus) return false;
    const SessionRecord* record = snapshot[focus->session];
    return record && record->life.live() && record->agent == Agent::codexApp;
}

// The two texts differ in what they tell the user to do: switch to a chat that runs, or open one
// that doesn't.
Alert NoCodexApp::alert(bool running) {
    if (running)
        return Alert{"Brindlecove can't open the Codex app on this computer",
                     "It brings a Codex app chat to the front through the app's codex:// link, and nothing "
                     "on this computer opens those links. Switch to the chat where it runs.",
                     {"OK"},
                     {}};
    return Alert{"Brindlecove can't open the Codex app on this computer",
                 "It opens a Codex app chat through the app's codex:// link, and nothing on this computer "
                 "opens those links, so nothing was opened. Open the chat where it runs: it shows here "
                 "once it does.",
                 {"OK"},
                 {}};
}

// One sentence frame serves the three cases, and `Texts` holds the words that vary.
Alert NoOpener::alert(What what, const std::string& path) {
    struct Texts {
        const char* thing;
        const char* handed;
        const char* where;
    };
    // The link is the fallback, so a value added to `What` would get the link's words until it has
    // its own branch here.
    const Texts t = what == What::sessionLog        ? Texts{"the session log", "the page", "The page is "}
                    : what == What::keptTranscripts ? Texts{"the kept transcripts", "their folder", "They are in "}
                                                    : Texts{"the link", "the link", "The link is "};
    // `where` ends in a space and the path follows it directly, as in "They are in /tmp/kept."
    return Alert{"Brindlecove can't open " + std::string(t.thing) + " on this computer",
                 "It hands " + std::string(t.handed) +
                     " to the desktop's opener (xdg-open), and nothing on this computer opens it. " + t.where +
                     path + ".",
                 {"OK"},
                 {}};
}

}  // namespace brindlecove
