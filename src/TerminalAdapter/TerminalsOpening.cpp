// The opening side of the terminal service: resuming, starting and branching
// sessions in new tabs, grouped into windows.

#include <unistd.h>
#include <algorithm>

#include "Kernel/Agent.h"
#include "Kernel/Escaped.h"
#include "Kernel/PlainName.h"
#include "TerminalAdapter/ShellLines.h"
#include "TerminalAdapter/Terminals.h"

namespace brindlecove {

namespace {

// Letters, digits and "-._~" only: such an id cannot change the link's
// path, add a query or reach the opener as an option.
bool isLinkSafe(const std::string& id) noexcept {
    // The ranges are spelled out instead of using isalnum, whose answer depends on the locale.
    if (!isPlainName(id)) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.' || c == '_' || c == '~';
    });
}

// Sessions that share a window key. The two lists run in parallel: ids serves to leave the group's
// own sessions out of the window search, lines becomes the script's commands.
struct Group {
    std::string key;
    std::vector<std::string> ids;
    std::vector<std::string> lines;
};

}  // namespace

void Terminals::resume(const std::vector<Resumable>& sessions) noexcept {
    try {
        for (const Resumable& session : sessions) {
            // Skips only the link; the session still gets its chance at a shell line in the second
            // pass.
            if (!isLinkSafe(session.id)) continue;
            if (auto url = agent::link(session.agent, session.id)) links_->open(*url);
        }
        std::vector<OpenItem> items;
        for (const Resumable& session : sessions)
            if (auto line = ShellLines::resume(session)) items.push_back({session.id, *line});
        open(items);
    } catch (...) {
        BC_ESCAPED();
        // Nothing more is opened.
    }
}

void Terminals::start(const Resumable& session) noexcept {
    try {
        std::optional<std::string> prompt;
        // The prompt file is written first because the shell line is built from its path. A fork
        // gets none.
        if (!session.forkOf && session.prompt) prompt = ShellLines::promptFile(session);
        auto line = ShellLines::start(session, prompt);
        if (!line) {
            // Nobody will read it.
            if (prompt) ::unlink(prompt->c_str());
            return;
        }
        open({{session.id, *line}});
    } catch (...) {
        BC_ESCAPED();
        // Nothing is opened.
    }
}

// Groups the items by window key and queues one job per group. The callables all run here, on the
// caller's thread; the jobs get finished values and never touch this object.
void Terminals::open(const std::vector<OpenItem>& items) noexcept {
    try {
        if (items.empty()) return;
        auto h = opener();
        if (!h) return;
        const std::string bundleID = h->bundleID();
        if (!allowed(bundleID)) {
            blocked(bundleID);
            return;
        }
        auto opening = std::dynamic_pointer_cast<TabOpening>(h);
        if (!opening) return;
        const std::map<std::string, std::string> live = liveTTYs();

        std::vector<Group> groups;
        for (const OpenItem& item : items) {
            std::string key = windowKey(item.id);
            // A linear search keeps groups and lines in order of first appearance: items a, b, c
            // with keys X, Y, X give X with a and c, then Y with b.
            auto it =
                std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.key == key; });
            if (it == groups.end()) it = groups.insert(groups.end(), Group{std::move(key), {}, {}});
            it->ids.push_back(item.id);
            it->lines.push_back(item.cmd);
        }

        for (Group& group : groups) {
            WindowTarget target;
            for (const auto& [id, tty] : live) {
                // A session being opened must not steer the group towards the tab it was last seen
                // in.
                if (std::find(group.ids.begin(), group.ids.end(), id) != group.ids.end()) continue;
                if (windowKey(id) == group.key) target.ttys.push_back(tty);
            }
            // The map is ordered by session id; sorting makes the script depend only on the set of
            // ttys.
            std::sort(target.ttys.begin(), target.ttys.end());
            std::string tableKey = bundleID + "|" + group.key;
            opening_->post([opening, windows = windows_, tableKey = std::move(tableKey),
                            lines = std::move(group.lines), target = std::move(target)]() mutable {
                {
                    // Looked up when the job runs, not when it is queued, so on a serial queue a
                    // second batch finds the window the first one opened.
                    std::lock_guard guard(windows->lock);
                    auto it = windows->ids.find(tableKey);
                    if (it != windows->ids.end()) target.id = it->second;
                }
                // Runs without the lock, so window() does not wait for a script.
                auto answer = opening->open(lines, target);
                // Without an answer the remembered window stays as it was.
                if (!answer) return;
                std::lock_guard guard(windows->lock);
                windows->ids[tableKey] = *answer;
            });
        }
    } catch (...) {
        BC_ESCAPED();
        // Groups not yet queued are not opened.
    }
}

}  // namespace brindlecove
