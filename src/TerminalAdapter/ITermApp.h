#pragma once

// The host for iTerm2. iTerm2 splits a tab into sessions (panes), each with
// its own tty and id; the host remembers from its last tab scan where each tty
// lives, so that focusing and closing can address the session directly and
// fall back to a search by tty. Titles are read by a second script, only for
// sessions that are new or whose name changed since the previous scan.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TerminalAdapter/AppleScript.h"
#include "TerminalAdapter/TerminalHost.h"

namespace brindlecove {

class ITermApp final : public TabListing, public TabFocusing, public TabClosing, public TabOpening {
public:
    static constexpr const char* kBundleID = "com.googlecode.iterm2";
    static constexpr const char* kName = "iTerm";
    static constexpr const char* kTermProgram = "iTerm.app";

    // Where a tty lives.
    struct Pane {
        std::int64_t window = 0;  // iTerm2's id of the window
        std::int64_t tab = 0;     // position among the window's tabs at the last scan, from 1
        std::string session;      // iTerm2's id of the session

        bool operator==(const Pane&) const = default;
    };

    // The session name seen for a tty at the last scan, and the title read for it.
    struct NamedTitle {
        std::string name;
        std::string title;

        bool operator==(const NamedTitle&) const = default;
    };

    // What the last successful scan recorded; shared by copies of the host.
    class Panes {
    public:
        std::optional<Pane> pane(const std::string& tty) const;
        std::optional<NamedTitle> title(const std::string& tty) const;
        // Replaces both maps together.
        void replace(std::map<std::string, Pane> at, std::map<std::string, NamedTitle> titles);

    private:
        mutable std::mutex lock_;
        std::map<std::string, Pane> at_;
        std::map<std::string, NamedTitle> titles_;
    };

    // One session line of the tab-scan reply.
    struct Row {
        Pane pane;
        std::string tty;
        std::string name;

        bool operator==(const Row&) const = default;
    };

    struct Listing {
        std::string front;
        std::vector<Row> rows;

        bool operator==(const Listing&) const = default;
    };

    struct Addressed {
        std::string tty;
        Pane pane;
    };

    explicit ITermApp(ScriptRunner& runner)
        : runner_(&runner), panes_(std::make_shared<Panes>()) {}

    std::string bundleID() const override { return kBundleID; }
    std::string name() const override { return kName; }
    std::string termProgram() const override { return kTermProgram; }

    const Panes& panes() const noexcept { return *panes_; }

    TabList tabs() noexcept override;
    void focus(const std::string& tty) noexcept override;
    void exit(const std::string& tty) noexcept override;
    std::optional<std::int64_t> open(const std::vector<std::string>& commands,
                                     const WindowTarget& into) noexcept override;

    static std::string scanScript();
    static Listing parseList(std::string_view reply);
    static std::string titleScript(const std::vector<Addressed>& sessions);
    static std::map<std::string, std::string> parseTitles(std::string_view reply);
    // A script that runs `action` on the session of `tty`: on the remembered
    // pane while it still resolves, else on the first session with that tty.
    // The action sees w (window), t (tab) and s (session).
    static std::string onSession(const std::string& tty, const std::optional<Pane>& at,
                                 std::string_view action);
    static std::optional<std::string> openScript(const std::vector<std::string>& commands,
                                                 const WindowTarget& into);

private:
    ScriptRunner* runner_;
    std::shared_ptr<Panes> panes_;
};

}  // namespace brindlecove
