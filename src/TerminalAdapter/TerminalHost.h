#pragma once

// A terminal application in which agent sessions run. Every host has an
// identity; what it can do comes as separate capabilities, and code that holds
// a host asks at run time (dynamic_cast) whether it offers one. A tab is
// identified by its tty, the same text the agents' hook records for a session.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Kernel/Tab.h"

namespace brindlecove {

// The result of one tab listing: the tabs, and the tty of the tab the host
// shows in front (empty when none).
struct TabList {
    std::vector<Tab> tabs;
    std::string front;

    bool operator==(const TabList&) const = default;
};

// Which window new tabs should go to.
struct WindowTarget {
    // The host's id of the window the previous batch of the same group opened in.
    std::optional<std::int64_t> id;
    // Ttys of live sessions that belong with the new tabs.
    std::vector<std::string> ttys;

    bool operator==(const WindowTarget&) const = default;
};

class TerminalHost {
public:
    virtual ~TerminalHost() = default;
    // The application's bundle identifier.
    virtual std::string bundleID() const = 0;
    // The name shown to the user.
    virtual std::string name() const = 0;
    // What the agents' hook records as a session's terminal in this host.
    virtual std::string termProgram() const = 0;
};

class TabListing : public virtual TerminalHost {
public:
    virtual TabList tabs() noexcept = 0;
};

class TabFocusing : public virtual TerminalHost {
public:
    // Brings the tab to the front; returns at once.
    virtual void focus(const std::string& tty) noexcept = 0;
};

class TabClosing : public virtual TerminalHost {
public:
    // Types "exit" into the tab.
    virtual void exit(const std::string& tty) noexcept = 0;
};

class TabOpening : public virtual TerminalHost {
public:
    // Opens each command line in a new tab; answers the window's id.
    virtual std::optional<std::int64_t> open(const std::vector<std::string>& commands,
                                             const WindowTarget& into) noexcept = 0;
};

}  // namespace brindlecove
