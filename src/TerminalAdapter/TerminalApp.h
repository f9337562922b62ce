#pragma once

// The host for Apple's Terminal. It holds no state: every operation is one
// script, run through the shared runner (or the one it was made with).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TerminalAdapter/AppleScript.h"
#include "TerminalAdapter/TerminalHost.h"

namespace brindlecove {

// The parser of Terminal's tab-scan reply.
struct TabReply {
    // First line: the front tty. Then one line per tab: tty, tab, "true" or
    // "false" (busy), tab, custom title. One tab per tty: the first busy row
    // wins, else the first row; rows without a title are skipped.
    static TabList parse(std::string_view reply);
};

class TerminalApp final : public TabListing, public TabFocusing, public TabClosing, public TabOpening {
public:
    static constexpr const char* kBundleID = "com.apple.Terminal";
    static constexpr const char* kName = "Terminal";
    static constexpr const char* kTermProgram = "Apple_Terminal";

    explicit TerminalApp(ScriptRunner& runner) noexcept : runner_(&runner) {}

    std::string bundleID() const override { return kBundleID; }
    std::string name() const override { return kName; }
    std::string termProgram() const override { return kTermProgram; }

    TabList tabs() noexcept override;
    void focus(const std::string& tty) noexcept override;
    void exit(const std::string& tty) noexcept override;
    std::optional<std::int64_t> open(const std::vector<std::string>& commands,
                                     const WindowTarget& into) noexcept override;

    static std::string scanScript();
    static std::optional<std::string> openScript(const std::vector<std::string>& commands,
                                                 const WindowTarget& into);
    static std::string exitScript(const std::string& tty);
    static std::string focusScript(const std::string& tty);

private:
    ScriptRunner* runner_;
};

}  // namespace brindlecove
