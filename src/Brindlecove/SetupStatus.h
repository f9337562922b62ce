#pragma once

// What the setup checklist says. `HookStatus` reads the lines that the setup script's
// "status" command prints; `SetupCheck::gather` collects every fact the checklist needs
// (the hook's state, the agents seen in recent session files, which agents are installed,
// the automation and accessibility permissions, the terminals that cannot be controlled);
// `SetupStatus::rows` turns them into the checklist's rows. The values hold no behaviour
// beyond these rules and need no platform.
//
//   HookStatus hooks = HookStatus::parse(out);        // "claude ok\ncodex absent\n"
//   if (hooks.needsRepair()) ...                      // run the install again
//   SetupStatus status = SetupCheck::gather(sources); // on a background queue
//   for (const SetupRow& row : status.rows()) ...

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Kernel/Permission.h"

namespace brindlecove {

struct HookStatus {
    // One agent's hook: missing (with the words the script added, shown nowhere), registered,
    // or nowhere to register it yet.
    struct Agent {
        enum class State { missing, ok, absent };
        State state = State::missing;
        std::vector<std::string> words;

        static Agent missing(std::vector<std::string> words = {}) {
            return {State::missing, std::move(words)};
        }
        static Agent ok() { return {State::ok, {}}; }
        static Agent absent() { return {State::absent, {}}; }
        bool isMissing() const noexcept { return state == State::missing; }
        bool isOk() const noexcept { return state == State::ok; }
        bool operator==(const Agent&) const = default;
    };

    Agent claude = Agent::missing();
    Agent codex = Agent::absent();
    // The text after "bad-json": a settings file that is not valid JSON.
    std::optional<std::string> badJSON;

    // Reads the status lines; anything unusable leaves the defaults above.
    static HookStatus parse(std::string_view lines);

    // A missing hook and no invalid settings file (which blocks every repair).
    bool needsRepair() const noexcept;

    bool operator==(const HookStatus&) const = default;
};

struct SetupAction {
    enum class Kind {
        allow,  // ask for the automation permission of `bundleID`
        allowTabs,
        openAutomationSettings,
        openAccessibilitySettings,
        openCodexSettings,
        getClaudeCode,
    };
    Kind kind = Kind::allow;
    std::string bundleID;  // for `allow` only

    static SetupAction allow(std::string bundleID) { return {Kind::allow, std::move(bundleID)}; }
    static SetupAction of(Kind kind) { return {kind, {}}; }
    bool operator==(const SetupAction&) const = default;
};

struct SetupRow {
    enum class Mark { done, waiting, problem, info };
    struct Button {
        std::string title;
        SetupAction action;
        bool operator==(const Button&) const = default;
    };

    std::string id;
    std::string title;
    std::string subtitle;
    Mark mark = Mark::info;
    std::string state;
    std::optional<std::string> loss;
    std::optional<Button> button;
    bool optional = false;

    // The title and the subtitle are not compared.
    bool operator==(const SetupRow& o) const {
        return id == o.id && mark == o.mark && state == o.state && loss == o.loss && button == o.button &&
               optional == o.optional;
    }
};

struct SetupStatus {
    static constexpr std::string_view terminalID = "com.apple.Terminal";
    static constexpr std::string_view itermID = "com.googlecode.iterm2";

    HookStatus hooks;
    std::set<std::string> agentsSeen;
    bool claudeInstalled = false;
    bool codexInstalled = false;
    Permission terminal = Permission::notAsked;
    std::optional<Permission> iterm;  // none: iTerm is not installed
    Permission tabs = Permission::notAsked;
    std::vector<std::string> unsupportedRunning;
    // Bundle identifiers whose permission request is under way (filled in by the setup window).
    std::set<std::string> asking;
    // Whether a terminal can be driven on this computer (`Terminals::drivable`). Without one the
    // terminal rows only say what works, and the hook alone makes the setup ready.
    bool drivable = true;
    // Whether something here opens Codex's settings: a handler of "codex://settings" or the Codex
    // app. Without it the Codex rows only say what to do in the Codex CLI.
    bool codexSettingsOpen = false;

    // A hook works for one agent and, where a terminal can be driven, one terminal may be controlled.
    bool ready() const noexcept;
    // The line under the title that says what is required.
    std::string required() const;
    // The checklist, in order: claude, codex, terminal, iterm, tabs, other.
    std::vector<SetupRow> rows() const;

    bool operator==(const SetupStatus&) const = default;
};

namespace SetupCheck {

// The bundle identifiers of the automation targets the checks ask about.
inline constexpr std::string_view systemEventsID = "com.apple.systemevents";
inline constexpr std::string_view codexAppID = "com.openai.codex";
// How many of the newest session files of each folder are read.
inline constexpr std::size_t kSeenFiles = 300;

// Terminals the program lists but cannot control: bundle identifier to name.
const std::map<std::string, std::string>& unsupported();

// Whether the user's login shell finds the command. Only successes are remembered, for the
// life of the process; names other than plain command words are never looked up.
bool resolves(const std::string& command);
// The same over a given shell and cache (tests).
bool resolves(const std::string& command, const std::string& shell, std::set<std::string>& cache);

// Where the facts come from; the app shell fills this in over the permission cache, the
// application catalogue and the setup script.
struct Sources {
    std::filesystem::path home;         // the user's home folder
    std::filesystem::path installed;    // home + ".claude/hud"
    std::function<HookStatus()> hooks;  // "status" through the setup script, parsed
    std::function<Permission(const std::string& bundleID)> automation;
    std::function<bool()> accessibility;
    std::function<bool(const std::string& bundleID)> isInstalled;
    std::function<std::set<std::string>()> running;
    std::function<bool()> drivable;  // none: a terminal can be driven
    // Whether something handles "codex://settings" (none: nothing does); the Codex app counts too.
    std::function<bool(const std::string& url)> handlesLink;
    std::function<bool(const std::string& command)> resolves = [](const std::string& c) {
        return SetupCheck::resolves(c);
    };
};

// Every fact, in order; blocks (the script, the shell, the permission checks), so it runs
// off the main thread. `asking` is left empty.
SetupStatus gather(const Sources& sources);

// The "agent" strings of the newest session files under `installed` ("sessions", then "history").
std::set<std::string> agentsSeen(const std::filesystem::path& installed);

}  // namespace SetupCheck

}  // namespace brindlecove
