/*
 * Lists, focuses, ends and opens iTerm sessions by building AppleScript text, handing it to the
 * runner and parsing the text that comes back. `tabs` scans the sessions, asks for titles only
 * where none is remembered under the session's present name, and then replaces the addresses and
 * titles kept in `panes_`. `focus` and `exit` try the remembered address first and let the script
 * search by tty when it is absent or fails, so they need no earlier scan.
 */
#include "TerminalAdapter/ITermApp.h"

#include <set>

#include "Kernel/Escaped.h"
#include "TerminalAdapter/ScriptText.h"

namespace brindlecove {

namespace {

// Relies on the surrounding script having set `w` to a window and being inside iTerm's tell block.
// It sets `t` to the new tab so that the command goes to that tab's session, whichever tab was in
// front before.
ScriptLines newTabBlock(const std::string& command) {
    return ScriptLines{
        "tell w",
        "  set t to (create tab with default profile)",
    }
        .add("  tell current session of t to write text " + scriptLiteral(command))
        .add("end tell");
}

}  // namespace

// Answers a copy, so the caller's address stays valid when another thread replaces the maps.
std::optional<ITermApp::Pane> ITermApp::Panes::pane(const std::string& tty) const {
    std::lock_guard guard(lock_);
    auto found = at_.find(tty);
    if (found == at_.end()) return std::nullopt;
    return found->second;
}

std::optional<ITermApp::NamedTitle> ITermApp::Panes::title(const std::string& tty) const {
    std::lock_guard guard(lock_);
    auto found = titles_.find(tty);
    if (found == titles_.end()) return std::nullopt;
    return found->second;
}

// Both maps change under one lock and are replaced whole, which is also how closed sessions are
// forgotten.
void ITermApp::Panes::replace(std::map<std::string, Pane> at, std::map<std::string, NamedTitle> titles) {
    std::lock_guard guard(lock_);
    at_ = std::move(at);
    titles_ = std::move(titles);
}

// The reply's first line is the tty in front, then comes one line per session: window id, tab
// number, session id, tty and name, parted by tabs. Without a window the `try` leaves the first
// line empty, but the line is still there. The ids, ttys and names are fetched as whole nested
// lists, and the loops run after `end tell`, so iTerm is not asked again for each session.
std::string ITermApp::scanScript() {
    return ScriptLines{
        "set sep to character id 9",
        "tell application \"iTerm\"",
        "  set out to \"\"",
        "  try",
        "    set out to tty of current session of current window",
        "  end try",
        "  set ids to id of windows",
        "  set ttys to tty of sessions of tabs of windows",
        "  set names to name of sessions of tabs of windows",
        "  set sids to id of sessions of tabs of windows",
        "end tell",
        "set out to out & linefeed",
        "repeat with i from 1 to count of ttys",
        "  set wt to item i of ttys",
        "  set wn to item i of names",
        "  set wi to item i of sids",
        "  repeat with j from 1 to count of wt",
        "    set tt to item j of wt",
        "    set tn to item j of wn",
        "    set ti to item j of wi",
        "    repeat with k from 1 to count of tt",
        "      set out to out & (item i of ids) & sep & j & sep & (item k of ti) & sep & (item k of tt) & "
        "sep & "
        "(item k of tn) & linefeed",
        "    end repeat",
        "  end repeat",
        "end repeat",
        "return out",
    }
        .text();
}

ITermApp::Listing ITermApp::parseList(std::string_view reply) {
    Listing listing;
    // Empty lines are kept because the first one has a meaning: dropping it when no window is in
    // front would make the first session's line pass for the front tty.
    std::vector<std::string_view> lines = splitKeepingEmpty(reply, '\n');
    listing.front = std::string(lines.front());
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // For example "42\t1\tABC\t/dev/ttys001\tzsh" gives window 42, tab 1, session "ABC", its
        // tty and the name "zsh". The empty piece after the last linefeed has too few fields and
        // is skipped.
        std::vector<std::string_view> fields = splitAtMost(lines[i], '\t', 5);
        if (fields.size() != 5) continue;
        std::optional<std::int64_t> window = parseScriptInteger(fields[0]);
        std::optional<std::int64_t> tab = parseScriptInteger(fields[1]);
        // A row without a session id cannot be addressed and one without a tty has no key, so both
        // are skipped. An empty name is allowed.
        if (!window || !tab || fields[2].empty() || fields[3].empty()) continue;
        listing.rows.push_back(
            {Pane{*window, *tab, std::string(fields[2])}, std::string(fields[3]), std::string(fields[4])});
    }
    return listing;
}

std::string ITermApp::titleScript(const std::vector<Addressed>& sessions) {
    // Each session is addressed by its ids; its tty is not written into the script.
    ScriptLines script{
        "set sep to character id 9",
        "set out to \"\"",
        "tell application \"iTerm\"",
    };
    for (const Addressed& one : sessions) {
        // Each session has its own `try`, so one that closed since the scan loses only its own
        // line and the others still answer. The title is the terminal's window name, or the
        // session's name when that is missing or empty.
        script.add("  try")
            .add("    set s to session id " + scriptLiteral(one.pane.session) + " of tab " +
                 scriptInteger(one.pane.tab) + " of window id " + scriptInteger(one.pane.window))
            .lines({
                "    set v to variable of s named \"session.terminalWindowName\"",
                "    if v is missing value or v is \"\" then set v to name of s",
                "    set out to out & (tty of s) & sep & v & linefeed",
                "  end try",
            });
    }
    script.lines({"end tell", "return out"});
    return script.text();
}

std::map<std::string, std::string> ITermApp::parseTitles(std::string_view reply) {
    std::map<std::string, std::string> titles;
    for (std::string_view line : splitDroppingEmpty(reply, '\n')) {
        std::vector<std::string_view> fields = splitAtMost(line, '\t', 2);
        if (fields.size() != 2) continue;
        // A tty that appears twice keeps its last title.
        titles[std::string(fields[0])] = std::string(fields[1]);
    }
    return titles;
}

// Builds a script that performs `action` on the session, with `w`, `t` and `s` set to its window,
// tab and session for the action's lines to use. The action can appear twice in the text, once for
// the remembered address and once after the search.
std::string ITermApp::onSession(const std::string& tty, const std::optional<Pane>& at,
                                std::string_view action) {
    ScriptLines actionLines;
    std::string joined;
    for (std::string_view line : splitDroppingEmpty(action, '\n')) {
        if (!joined.empty()) joined += '\n';
        joined += "    ";
        joined += line;
    }
    // One entry that may hold several lines: the action is inserted as written.
    actionLines.add(joined);

    ScriptLines script{"tell application \"iTerm\""};
    if (at) {
        // Tabs are addressed by number, which shifts when tabs are closed or moved; a session id
        // not found in that tab raises an error, and the `try` lets the script go on to the
        // search. The `return` after the action keeps it from running a second time when the
        // address was right.
        script.add("  try")
            .add("    set w to a reference to window id " + scriptInteger(at->window))
            .add("    set t to a reference to tab " + scriptInteger(at->tab) + " of w")
            .add("    set s to a reference to session id " + scriptLiteral(at->session) + " of t")
            .block(actionLines)
            .lines({"    return", "  end try"});
    } else {
        script.add("");
    }
    // The search takes the first session with this tty. A match at i = 2, j = 3, k = 1 makes
    // `found` the second window's id, 3, and the first session id of that window's third tab. With
    // no match the script returns without touching anything.
    script
        .lines({
            "  set ids to id of windows",
            "  set ttys to tty of sessions of tabs of windows",
            "  set sids to id of sessions of tabs of windows",
            "  set found to missing value",
            "  repeat with i from 1 to count of ttys",
            "    set wt to item i of ttys",
            "    repeat with j from 1 to count of wt",
            "      set tt to item j of wt",
            "      repeat with k from 1 to count of tt",
        })
        .add("        if found is missing value and item k of tt is " + scriptLiteral(tty) +
             " then set found to {item i of ids, j, item k of item j of item i of sids}")
        .lines({
            "      end repeat",
            "    end repeat",
            "  end repeat",
            "  if found is missing value then return",
            "  set w to a reference to window id (item 1 of found)",
            "  set t to a reference to tab (item 2 of found) of w",
            "  set s to a reference to session id (item 3 of found) of t",
        })
        .block(actionLines)
        .add("end tell");
    return script.text();
}

// Uses the window with the wanted id, else the first one holding a session on one of the wanted
// ttys, else a new window. The script returns the id of the window used. No commands means no
// script.
std::optional<std::string> ITermApp::openScript(const std::vector<std::string>& commands,
                                                const WindowTarget& into) {
    if (commands.empty()) return std::nullopt;
    ScriptLines script{
        "tell application \"iTerm\"",
        "  activate",
        "  -- Found by id: iTerm can't dereference a window it's looping over.",
        "  set found to 0",
    };
    // In the script 0 stands for "none found yet", and an absent id is written as 0 too, which
    // leaves the choice to the ttys.
    script.add("  set wanted to " + scriptList(into.ttys))
        .add("  repeat with x in windows")
        .add("    if found is 0 and id of x is " + scriptInteger(into.id.value_or(0)) +
             " then set found to id of x")
        .lines({
            "  end repeat",
            "  if found is 0 then",
            "    repeat with x in windows",
            "      repeat with t in tabs of x",
            "        repeat with s in sessions of t",
            "          if found is 0 and (tty of s) is in wanted then set found to id of x",
            "        end repeat",
            "      end repeat",
            "    end repeat",
            "  end if",
            "  set w to missing value",
            "  if found is not 0 then set w to window id found",
            "  if w is missing value then",
            "    set w to (create window with default profile)",
            "    set zoomed of w to true",
        })
        .add("    tell current session of w to write text " + scriptLiteral(commands.front()));
    if (commands.size() == 1) script.add("");
    // A new window already has one session, which takes the first command, so tabs are added from
    // the second on. Three commands make two new tabs here, but three in the branch for an
    // existing window, whose sessions are left alone.
    for (std::size_t i = 1; i < commands.size(); ++i) script.block(newTabBlock(commands[i]));
    script.lines({"  else", "    select w"});
    for (const std::string& command : commands) script.block(newTabBlock(command));
    script.lines({"  end if", "  return id of w", "end tell"});
    return script.text();
}

TabList ITermApp::tabs() noexcept {
    try {
        std::optional<std::string> reply = runner_->run(scanScript());
        // A failed scan leaves `panes_` as it was, so `focus` and `exit` can still try the earlier
        // addresses.
        if (!reply) return {};
        Listing listing = parseList(*reply);

        std::map<std::string, NamedTitle> titles;
        std::vector<const Row*> stale;
        for (const Row& row : listing.rows) {
            if (titles.count(row.tty)) continue;
            std::optional<NamedTitle> seen = panes_->title(row.tty);
            // A remembered title is reused while the session's name is unchanged; a new tty or a
            // changed name has it read again. When nothing is stale, the second script is not run
            // at all.
            if (seen && seen->name == row.name) {
                titles[row.tty] = {row.name, seen->title};
            } else {
                // Points into `listing.rows`, which must not grow or shrink while `stale` is in
                // use.
                stale.push_back(&row);
            }
        }

        if (!stale.empty()) {
            std::vector<Addressed> addressed;
            addressed.reserve(stale.size());
            for (const Row* row : stale) addressed.push_back({row->tty, row->pane});
            if (std::optional<std::string> reply = runner_->run(titleScript(addressed))) {
                std::map<std::string, std::string> read = parseTitles(*reply);
                // A session whose title did not come back gets no entry, so it is left out of this
                // list and asked about again at the next call.
                for (const Row* row : stale) {
                    auto found = read.find(row->tty);
                    if (found != read.end()) titles[row->tty] = {row->name, found->second};
                }
            }
        }

        std::map<std::string, Pane> at;
        // Taken from every row, titled or not, so a session left out of the list can still be
        // focused by its address. For a repeated tty `emplace` keeps the first.
        for (const Row& row : listing.rows) at.emplace(row.tty, row.pane);

        TabList result;
        result.front = listing.front;
        std::set<std::string> listed;
        for (const Row& row : listing.rows) {
            auto found = titles.find(row.tty);
            if (found == titles.end() || found->second.title.empty()) continue;
            if (listed.insert(row.tty).second) result.tabs.push_back({row.tty, found->second.title});
        }
        // Comes last because it moves `titles` away, which the loop above still reads.
        panes_->replace(std::move(at), std::move(titles));
        return result;
    } catch (...) {
        BC_ESCAPED();
        return {};
    }
}

void ITermApp::focus(const std::string& tty) noexcept {
    try {
        // Queued as newest-only: of several quick requests, those overtaken before their turn are
        // dropped, since only the last choice of tab matters. The address is read now and may be
        // out of date when the script runs; the search by tty covers that.
        runner_->runLatest(onSession(tty, panes_->pane(tty), "select s\nselect t\nselect w\nactivate"));
    } catch (...) {
        BC_ESCAPED();
    }
}

// Runs on the calling thread and not through `runLatest`, where a later request could overtake it
// and the session would never get its "exit".
void ITermApp::exit(const std::string& tty) noexcept {
    try {
        (void)runner_->run(onSession(tty, panes_->pane(tty), "tell s to write text \"exit\""));
    } catch (...) {
        BC_ESCAPED();
    }
}

std::optional<std::int64_t> ITermApp::open(const std::vector<std::string>& commands,
                                           const WindowTarget& into) noexcept {
    try {
        return runForWindow(*runner_, openScript(commands, into));
    } catch (...) {
        BC_ESCAPED();
        return std::nullopt;
    }
}

}  // namespace brindlecove
