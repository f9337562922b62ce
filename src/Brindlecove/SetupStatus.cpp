/*
 * Turns the setup script's output, the permissions and traces on disk into the rows of the setup
 * checklist. `HookStatus::parse` reads the script's lines, `gather` puts the hook state together
 * with the other facts in one `SetupStatus`, and `rows` builds the display from that value alone.
 * The state that changes between calls is the set of commands the login shell has already found,
 * guarded by a mutex.
 */
#include "Brindlecove/SetupStatus.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <utility>

#include "FileAdapter/FileOps.h"
#include "Kernel/Json.h"
#include "Kernel/Queue.h"
#include "SubprocessAdapter/Launcher.h"

namespace brindlecove {

namespace {

// Only the space separates words, and a run of spaces counts as one; a tab stays inside its word.
// An empty or blank line gives no words.
std::vector<std::string> wordsOf(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

std::string joined(std::vector<std::string>::const_iterator from, std::vector<std::string>::const_iterator to,
                   std::string_view between) {
    std::string text;
    for (auto it = from; it != to; ++it) {
        if (it != from) text += between;
        text += *it;
    }
    return text;
}

// The first word is the agent's name and the second its state. Any other state than "ok" or
// "absent" counts as missing, with the rest kept: "claude missing Stop" gives missing with
// {"Stop"}. The size check makes `begin() + 2` valid; with exactly two words it equals `end()`.
HookStatus::Agent stateOf(const std::vector<std::string>& words) {
    if (words.size() < 2) return HookStatus::Agent::missing();
    if (words[1] == "ok") return HookStatus::Agent::ok();
    if (words[1] == "absent") return HookStatus::Agent::absent();
    return HookStatus::Agent::missing(std::vector<std::string>(words.begin() + 2, words.end()));
}

// The invalid file is named first because `needsRepair` is false while there is one: the user has
// to act before the hook can be put back.
std::string hookLoss(const HookStatus& hooks) {
    if (hooks.badJSON)
        return *hooks.badJSON + " isn't valid JSON, so the HUD left it alone. Fix it and reopen Brindlecove.";
    return "The HUD's hook isn't registered. Reopen Brindlecove to put it back.";
}

using Mark = SetupRow::Mark;
using Kind = SetupAction::Kind;

SetupRow row(std::string id, std::string title, std::string subtitle, bool optional) {
    SetupRow r;
    r.id = std::move(id);
    r.title = std::move(title);
    r.subtitle = std::move(subtitle);
    r.optional = optional;
    return r;
}

// Loss and button are overwritten even when left out, so a second call clears what an earlier one
// set; `listedOnly` relies on this to drop an "Allow" button.
void mark(SetupRow& r, Mark m, std::string state, std::optional<std::string> loss = std::nullopt,
          std::optional<SetupRow::Button> button = std::nullopt) {
    r.mark = m;
    r.state = std::move(state);
    r.loss = std::move(loss);
    r.button = std::move(button);
}

SetupRow claudeRow(const SetupStatus& s) {
    SetupRow r =
        row("claude", "Claude Code",
            "Shows each Claude Code session and whether it's working, needs you, or is done.", false);
    // Tested before the hook, so that a computer without Claude Code is not told about a missing
    // hook.
    if (!s.claudeInstalled)
        mark(r, Mark::problem, "Not installed",
             "Claude Code isn't installed. Sessions will appear once it is.",
             SetupRow::Button{"Get Claude Code", SetupAction::of(Kind::getClaudeCode)});
    else if (s.hooks.claude.isOk())
        mark(r, Mark::done, s.agentsSeen.count("claude") ? "Working" : "Hook installed");
    else
        mark(r, Mark::problem, "Hook missing", hookLoss(s.hooks));
    return r;
}

SetupRow codexRow(const SetupStatus& s) {
    SetupRow r =
        row("codex", "Codex", "Shows your Codex sessions, in the terminal and in the Codex app.", false);
    std::optional<SetupRow::Button> settings;
    // Stays none when nothing opens the link, and the rows below then carry their text without a
    // button.
    if (s.codexSettingsOpen) settings = SetupRow::Button{"Open Codex Settings", SetupAction::of(Kind::openCodexSettings)};
    switch (s.hooks.codex.state) {
        case HookStatus::Agent::State::absent:
            mark(r, Mark::waiting, "Open Codex once",
                 "Codex hasn't run on this computer yet, so there's nowhere for the hook to go. Open it once: "
                 "Brindlecove adds the hook within 5 minutes, then asks you to trust it.",
                 settings);
            break;
        case HookStatus::Agent::State::missing:
            mark(r, Mark::problem, "Hook missing", hookLoss(s.hooks));
            break;
        case HookStatus::Agent::State::ok:
            // A registered hook is not enough for "Working": a session file naming Codex is the
            // evidence that the hook has run. Both the CLI's and the app's agent name count.
            if (s.agentsSeen.count("codex") || s.agentsSeen.count("codex-app"))
                mark(r, Mark::done, "Working");
            else
                mark(r, Mark::waiting, "Trust it in Codex",
                     "Codex runs the HUD's hook only after you trust it: in the Codex CLI, type /hooks and "
                     "trust it, or choose \"Trust all and continue\" when Codex starts. Until then, Codex "
                     "sessions won't appear.",
                     settings);
            break;
    }
    return r;
}

SetupRow terminalRow(const SetupStatus& s, std::string id, std::string app, const std::string& bundleID,
                     Permission permission, std::string subtitle) {
    SetupRow r = row(std::move(id), app, std::move(subtitle), false);
    std::string without = "Without this, sessions in " + app + " are listed, but clicking them does nothing.";
    // A request under way goes before the stored permission, which may still say "not asked" while
    // the prompt is open; otherwise the row would offer "Allow" again.
    if (s.asking.count(bundleID))
        mark(r, Mark::waiting, "Waiting for macOS",
             "Answer the macOS prompt to let Brindlecove control " + app + ".");
    else if (permission == Permission::notAsked)
        mark(r, Mark::waiting, "Allow control", without,
             SetupRow::Button{"Allow", SetupAction::allow(bundleID)});
    else if (permission == Permission::allowed)
        mark(r, Mark::done, "Allowed");
    else
        mark(r, Mark::problem, "Denied", without,
             SetupRow::Button{"Open System Settings", SetupAction::of(Kind::openAutomationSettings)});
    return r;
}

// Where no terminal can be driven there is nothing to allow: the row says what works.
SetupRow listedOnly(SetupRow r, std::string subtitle, std::string state) {
    r.subtitle = std::move(subtitle);
    mark(r, Mark::info, std::move(state));
    return r;
}

SetupRow tabsRow(const SetupStatus& s) {
    SetupRow r =
        row("tabs", "Tabs in Terminal",
            "Optional. Opens new and resumed sessions as tabs, not separate windows. Needs two "
            "permissions, because Terminal can only make a tab when the HUD presses its new-tab key for you.",
            true);
    const std::string without = "Without this, each session opens in its own window.";
    switch (s.tabs) {
        // Also the case where System Events may be controlled but the accessibility permission is
        // lacking, as `gather` reports both as one value.
        case Permission::notAsked:
            mark(r, Mark::waiting, "Not allowed yet", without,
                 SetupRow::Button{"Allow", SetupAction::of(Kind::allowTabs)});
            break;
        case Permission::allowed:
            mark(r, Mark::done, "Allowed");
            break;
        case Permission::denied:
            mark(r, Mark::problem, "Denied", without,
                 SetupRow::Button{"Open System Settings", SetupAction::of(Kind::openAutomationSettings)});
            break;
    }
    return r;
}

// Guards the shell text built in `resolves`, where the name is inserted unquoted: "codex" passes,
// "a;b" and "a b" do not, and a leading '-' is refused because it would be read as an option. The
// ranges are spelled out so that the locale has no say.
bool plainCommand(const std::string& name) {
    if (name.empty() || name.front() == '-') return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-' || c == '+';
    });
}

// One lock for whichever cache is passed to `resolves`, made on first use.
std::mutex& resolvedLock() {
    static std::mutex lock;
    return lock;
}

std::string loginShell() {
    std::error_code ec;
    return std::filesystem::exists("/bin/zsh", ec) ? "/bin/zsh" : "/bin/sh";
}

// The newest JSON entries of a folder, newest first (unknown dates count as the distant past).
std::vector<std::filesystem::path> newestJson(const std::filesystem::path& folder) {
    struct Entry {
        std::filesystem::path path;
        double modified;
    };
    std::vector<Entry> entries;
    for (const std::string& name : files::entryNames(folder)) {
        if (!files::isJsonName(name)) continue;
        auto path = folder / name;
        auto stamp = files::stampOf(path);
        // An entry whose stamp cannot be read gets a date below any real one, so it sorts last and
        // is the first to be cut.
        double modified = stamp ? double(stamp->sec) + double(stamp->nsec) / 1e9 : -1e300;
        entries.push_back({std::move(path), modified});
    }
    // Sorted before the cut, so the oldest entries are dropped; entries of the same time keep the
    // order the folder listing gave them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.modified > b.modified; });
    if (entries.size() > SetupCheck::kSeenFiles) entries.resize(SetupCheck::kSeenFiles);
    std::vector<std::filesystem::path> paths;
    for (auto& e : entries) paths.push_back(std::move(e.path));
    return paths;
}

}  // namespace

HookStatus HookStatus::parse(std::string_view text) {
    HookStatus status;
    std::size_t at = 0;
    // `<=` lets a last line without a newline through, and an empty text ends after one blank
    // pass. For "claude ok\n" (10 characters) the first line ends at 9, `at` becomes 10, the empty
    // rest is skipped, and 11 ends the loop. A later line for the same agent replaces an earlier
    // one.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::vector<std::string> words = wordsOf(text.substr(at, end - at));
        at = end + 1;
        if (words.empty()) continue;
        // The words are joined again because a path may hold spaces. A bare "bad-json" still sets
        // the value, to an empty text, and so still blocks the repair.
        if (words[0] == "bad-json")
            status.badJSON = joined(words.begin() + 1, words.end(), " ");
        else if (words[0] == "claude")
            status.claude = stateOf(words);
        else if (words[0] == "codex")
            status.codex = stateOf(words);
    }
    return status;
}

// Codex being absent asks for no repair. Empty output does, since `claude` starts out as missing.
bool HookStatus::needsRepair() const noexcept {
    return !badJSON && (claude.isMissing() || codex.isMissing());
}

bool SetupStatus::ready() const noexcept {
    bool hook = hooks.claude.isOk() || hooks.codex.isOk();
    if (!drivable) return hook;
    // An uninstalled iTerm is an empty optional, which never equals `allowed`. Tabs are optional
    // and have no part in this.
    return hook && (terminal == Permission::allowed || iterm == Permission::allowed);
}

std::string SetupStatus::required() const {
    return drivable ? "Required: the hook, and one terminal you use." : "Required: the hook.";
}

std::vector<SetupRow> SetupStatus::rows() const {
    std::vector<SetupRow> rows;
    rows.push_back(claudeRow(*this));
    if (codexInstalled) rows.push_back(codexRow(*this));
    const std::string listed = "Sessions here are listed; clicking one does nothing on this computer.";
    // Built even where no terminal can be driven: `listedOnly` keeps its id and title and replaces
    // the subtitle, mark, loss and button.
    SetupRow terminalLine =
        terminalRow(*this, "terminal", "Terminal", std::string(terminalID), terminal,
                    "Click a session to jump to its tab. Resume and new sessions open in Terminal.");
    if (!drivable) {
        // The Terminal application does not exist here: the row is about the terminals that do.
        terminalLine.title = "Sessions in a terminal";
        terminalLine = listedOnly(std::move(terminalLine), listed, "Listed only");
    }
    rows.push_back(std::move(terminalLine));
    if (iterm) {
        SetupRow itermLine = terminalRow(
            *this, "iterm", "iTerm", std::string(itermID), *iterm,
            "Click a session to jump to its tab or pane. Resume and new sessions open in iTerm.");
        rows.push_back(drivable ? std::move(itermLine) : listedOnly(std::move(itermLine), listed, "Listed only"));
    }
    // Tabs are a choice about opening sessions in Terminal, which cannot happen here.
    if (drivable) rows.push_back(tabsRow(*this));
    if (!unsupportedRunning.empty()) {
        // Gives a single row for all of them, such as "Ghostty / VS Code".
        SetupRow other = row("other", joined(unsupportedRunning.begin(), unsupportedRunning.end(), " / "),
                             "Sessions here are listed, but clicking one won't switch to it.", true);
        mark(other, Mark::info, "Listed only");
        rows.push_back(std::move(other));
    }
    return rows;
}

const std::map<std::string, std::string>& SetupCheck::unsupported() {
    static const std::map<std::string, std::string> table{{"com.mitchellh.ghostty", "Ghostty"},
                                                          {"com.microsoft.VSCode", "VS Code"}};
    return table;
}

// Reads at most `kSeenFiles` files from each of the two folders. A file that cannot be read, is no
// JSON object or has no "agent" string is passed over, so one damaged file does not hide the
// others.
std::set<std::string> SetupCheck::agentsSeen(const std::filesystem::path& installed) {
    std::set<std::string> seen;
    for (const char* folder : {"sessions", "history"}) {
        for (const auto& file : newestJson(installed / folder)) {
            auto bytes = files::readRegular(file);
            if (!bytes) continue;
            Json j = parseJsonOrDiscarded(*bytes);
            if (!j.is_object()) continue;
            auto agent = j.find("agent");
            if (agent != j.end() && agent->is_string()) seen.insert(agent->get<std::string>());
        }
    }
    return seen;
}

bool SetupCheck::resolves(const std::string& command, const std::string& shell,
                          std::set<std::string>& cache) {
    if (!plainCommand(command)) return false;
    {
        // Held only around the cache, not during the launch, so a slow shell does not block other
        // lookups. Two threads may then look up the same command at once, which merely inserts it
        // twice into a set.
        std::lock_guard<std::mutex> hold(resolvedLock());
        if (cache.count(command)) return true;
    }
    LaunchRequest request;
    request.program = shell;
    // A login shell ("-l") reads the user's profile, where PATH is often extended; the program's
    // own environment may lack those folders.
    request.arguments = {"-lc", "command -v " + command};
    request.environment = Launcher::currentEnvironment();
    request.deadline = 15;  // a login shell that hangs must not hold the checklist forever
    LaunchResult result = Launcher().run(request);
    // Failures are not cached, so a command installed later is found by the next check.
    if (!result.succeeded()) return false;
    std::lock_guard<std::mutex> hold(resolvedLock());
    cache.insert(command);
    return true;
}

// The shell is chosen once and the cache lives as long as the process; both are shared by all
// callers.
bool SetupCheck::resolves(const std::string& command) {
    static std::set<std::string> resolved;
    static const std::string shell = loginShell();
    return resolves(command, shell, resolved);
}

// A source left empty has a fallback: permissions count as not asked, the yes-or-no questions as
// no, and the hook state as the defaults. `drivable` is the exception and counts as yes.
SetupStatus SetupCheck::gather(const Sources& src) {
    BC_ON_QUEUE(Queue::setup);
    auto exists = [](const std::filesystem::path& p) {
        std::error_code ec;
        return std::filesystem::exists(p, ec);
    };
    auto automation = [&](std::string_view id) {
        return src.automation ? src.automation(std::string(id)) : Permission::notAsked;
    };
    auto installed = [&](std::string_view id) { return src.isInstalled && src.isInstalled(std::string(id)); };
    auto resolves = [&](const char* name) { return src.resolves && src.resolves(name); };

    SetupStatus status;
    // The file checks come first because `||` stops at the first hit: the login shell, which may
    // take up to its deadline, is started only when they find nothing.
    status.claudeInstalled =
        exists(src.home / ".claude.json") || exists(src.home / ".claude" / "projects") || resolves("claude");
    status.codexInstalled = exists(src.home / ".codex") || installed(codexAppID) || resolves("codex");
    // Tabs need two permissions. System Events decides first, and accessibility is looked at only
    // once that is allowed; lacking it gives `notAsked`, so the row offers "Allow" instead of
    // "Denied".
    switch (automation(systemEventsID)) {
        case Permission::denied:
            status.tabs = Permission::denied;
            break;
        case Permission::allowed:
            status.tabs =
                src.accessibility && src.accessibility() ? Permission::allowed : Permission::notAsked;
            break;
        case Permission::notAsked:
            status.tabs = Permission::notAsked;
            break;
    }
    status.drivable = !src.drivable || src.drivable();
    status.codexSettingsOpen =
        (src.handlesLink && src.handlesLink("codex://settings")) || installed(codexAppID);
    std::set<std::string> running = src.running ? src.running() : std::set<std::string>{};
    status.hooks = src.hooks ? src.hooks() : HookStatus{};
    status.agentsSeen = agentsSeen(src.installed);
    status.terminal = automation(SetupStatus::terminalID);
    // Left as none otherwise, which is how `rows` knows to leave the iTerm row out.
    if (installed(SetupStatus::itermID)) status.iterm = automation(SetupStatus::itermID);
    for (const auto& [id, name] : unsupported())
        if (running.count(id)) status.unsupportedRunning.push_back(name);
    // The table is ordered by bundle identifier, which puts VS Code before Ghostty; sorting by
    // name gives the order shown.
    std::sort(status.unsupportedRunning.begin(), status.unsupportedRunning.end());
    return status;
}

}  // namespace brindlecove
