/*
 * Builds AppleScript text for Terminal and turns the answers into C++ values. A static builder
 * produces each script as plain text, and the matching noexcept method hands it to the runner, so
 * scripts can be inspected without running them. Commands, ttys, ids and delays enter a script
 * only through the quoting and formatting helpers. The tab scan's output is the input of the reply
 * parser, so the row layout must change in both together. Since one tty can show up on several
 * tabs, parsing, opening, closing and focusing all favour busy tabs.
 */
#include "TerminalAdapter/TerminalApp.h"

#include <map>

#include "Kernel/Config.h"
#include "Kernel/Escaped.h"
#include "TerminalAdapter/ScriptText.h"

namespace brindlecove {

namespace {

// A tab opened with command-T through System Events; when any step of it
// fails, the command runs in a window of its own.
ScriptLines newTabBlock(const std::string& command, const std::string& delay) {
    const std::string literal = scriptLiteral(command);
    return ScriptLines{
        "try",
        "  tell application \"System Events\" to keystroke \"t\" using command down",
    }
        .add("  delay " + delay)
        .add("  do script " + literal + " in selected tab of front window")
        .add("on error")
        .add("  do script " + literal)
        .add("end try");
}

}  // namespace

// Rows are merged by tty while the order of first appearance is kept. For example, rows (s1,
// false, A), (s2, true, B), (s1, true, C), (s1, true, D) give C at index 0 and B at index 1: C
// replaces the idle A in place, and D comes too late.
TabList TabReply::parse(std::string_view reply) {
    TabList result;
    std::vector<std::string_view> lines = splitKeepingEmpty(reply, '\n');
    // Needs at least one piece, so the splitter must return one even for an empty reply.
    result.front = std::string(lines.front());
    // For each tty: where its tab sits in the result and whether its row was busy.
    std::map<std::string, std::pair<std::size_t, bool>, std::less<>> taken;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string_view> fields = splitAtMost(lines[i], '\t', 3);
        // Also drops an empty piece after the last linefeed. Untitled rows leave before the tty is
        // noted, so an untitled busy row cannot displace a titled idle one.
        if (fields.size() != 3 || fields[2].empty()) continue;
        const bool busy = fields[1] == "true";
        Tab tab{std::string(fields[0]), std::string(fields[2])};
        auto found = taken.find(fields[0]);
        if (found == taken.end()) {
            // The index is the size before the push, and the tty must be copied as key before the
            // tab is moved away on the next line.
            taken.emplace(tab.tty, std::pair{result.tabs.size(), busy});
            result.tabs.push_back(std::move(tab));
        } else if (busy && !found->second.second) {
            result.tabs[found->second.first] = std::move(tab);
            found->second.second = true;
        }
    }
    return result;
}

// Each property is read for all tabs in one request, giving a list per window, and the rows are
// put together after the tell block. The separator is character id 9 because inside the block the
// word "tab" means Terminal's own tab class. The try leaves the first line empty when there is no
// front window.
std::string TerminalApp::scanScript() {
    return ScriptLines{
        "set sep to character id 9",
        "tell application \"Terminal\"",
        "  set out to \"\"",
        "  try",
        "    set out to tty of selected tab of front window",
        "  end try",
        "  set ttys to tty of tabs of windows",
        "  set titles to custom title of tabs of windows",
        "  set busies to busy of tabs of windows",
        "end tell",
        "set out to out & linefeed",
        "repeat with i from 1 to count of ttys",
        "  set ws to item i of ttys",
        "  repeat with j from 1 to count of ws",
        "    set out to out & (item j of ws) & sep & (item j of item i of busies) & sep & "
        "(item j of item i of titles) & linefeed",
        "  end repeat",
        "end repeat",
        "return out",
    }
        .text();
}

// The script settles on a window in three steps: the remembered id if that window still exists,
// else the first window with a busy tab whose tty is wanted, else a new window made by the first
// command. It returns that window's id, which the caller can pass back as the target of the next
// batch.
std::optional<std::string> TerminalApp::openScript(const std::vector<std::string>& commands,
                                                   const WindowTarget& into) {
    if (commands.empty()) return std::nullopt;
    // 0 stands for "no window remembered"; the script's own "found" uses 0 the same way, so this
    // case falls through to the tty search.
    const std::string id = scriptInteger(into.id.value_or(0));
    const std::string delay = scriptSeconds(Config::Terminal::tabOpenDelay);

    ScriptLines script{
        "tell application \"Terminal\"",
        "  set found to 0",
        "  set ids to id of windows",
    };
    script.add("  if " + id + " is in ids then set found to " + id)
        .add("  if found is 0 then")
        .add("    set wanted to " + scriptList(into.ttys))
        .lines({
            "    set ttys to tty of tabs of windows",
            "    set busies to busy of tabs of windows",
            "    repeat with i from 1 to count of ttys",
            "      set ws to item i of ttys",
            "      repeat with j from 1 to count of ws",
            "        if found is 0 and (item j of ws) is in wanted and (item j of item i of busies) then "
            "set found to item i of ids",
            "      end repeat",
            "    end repeat",
            "  end if",
            "  if found is 0 then",
        })
        .add("    do script " + scriptLiteral(commands.front()))
        .lines({
            "    set found to id of front window",
            "    set zoomed of front window to true",
            "    activate",
        })
        .add("    delay " + delay);
    if (commands.size() == 1) script.add("");
    // Starts at 1 because the first command already runs in the window just created.
    for (std::size_t i = 1; i < commands.size(); ++i) script.block(newTabBlock(commands[i], delay));
    // The window must be frontmost and Terminal active before the tab blocks run: the keystroke
    // goes to the active application, and the command goes to the front window's selected tab.
    script.lines({
        "  else",
        "    set index of window id found to 1",
        "    activate",
    });
    script.add("    delay " + delay);
    // No command has been used up here, so two commands give two tab blocks, against one in the
    // new-window branch.
    for (const std::string& command : commands) script.block(newTabBlock(command, delay));
    script.lines({
        "  end if",
        "  return found",
        "end tell",
    });
    return script.text();
}

// Goes over the tabs twice, busy ones first, and returns after the first match, so at most one tab
// receives "exit". "contents of" is needed because the loop variable is a reference, which would
// not compare equal to a plain boolean.
std::string TerminalApp::exitScript(const std::string& tty) {
    return ScriptLines{
        "tell application \"Terminal\"",
        "  repeat with wantBusy in {true, false}",
        "    repeat with w in windows",
        "      repeat with t in tabs of w",
    }
        .add("        if tty of t is " + scriptLiteral(tty) +
             " and (busy of t) is (contents of wantBusy) then")
        .lines({
            "          do script \"exit\" in t",
            "          return",
            "        end if",
            "      end repeat",
            "    end repeat",
            "  end repeat",
            "end tell",
        })
        .text();
}

// Searches a snapshot of the lists, then checks tty and busy state again on the live tab, since
// windows may close or reorder in between. Windows are addressed by id because their index changes
// with the stacking order. A vanished window raises an error that the try swallows, and the lists
// are read afresh up to three times.
std::string TerminalApp::focusScript(const std::string& tty) {
    const std::string literal = scriptLiteral(tty);
    return ScriptLines{
        "tell application \"Terminal\"",
        "  repeat 3 times",
        "    set ids to id of windows",
        "    set ttys to tty of tabs of windows",
        "    set busies to busy of tabs of windows",
        "    -- Busy tabs first: a finished tab can still report a tty that a running session now has.",
        "    repeat with wantBusy in {true, false}",
        "      repeat with i from 1 to count of ttys",
        "        set ws to item i of ttys",
        "        repeat with j from 1 to count of ws",
    }
        .add("          if item j of ws is " + literal +
             " and item j of item i of busies is (contents of wantBusy) then")
        .lines({
            "            try",
            "              set w to window id (item i of ids)",
        })
        .add("              if tty of tab j of w is " + literal +
             " and busy of tab j of w is (contents of wantBusy) then")
        .lines({
            "                set selected of tab j of w to true",
            "                set index of w to 1",
            "                activate",
            "                return",
            "              end if",
            "            end try",
            "          end if",
            "        end repeat",
            "      end repeat",
            "    end repeat",
            "  end repeat",
            "end tell",
        })
        .text();
}

TabList TerminalApp::tabs() noexcept {
    try {
        std::optional<std::string> reply = runner_->run(scanScript());
        // No reply looks the same to the caller as a Terminal without tabs.
        if (!reply) return {};
        return TabReply::parse(*reply);
    } catch (...) {
        BC_ESCAPED();
        return {};
    }
}

void TerminalApp::focus(const std::string& tty) noexcept {
    try {
        runner_->runLatest(focusScript(tty));
    } catch (...) {
        BC_ESCAPED();
    }
}

void TerminalApp::exit(const std::string& tty) noexcept {
    try {
        (void)runner_->run(exitScript(tty));
    } catch (...) {
        BC_ESCAPED();
    }
}

std::optional<std::int64_t> TerminalApp::open(const std::vector<std::string>& commands,
                                              const WindowTarget& into) noexcept {
    try {
        // An empty command list arrives here as nullopt instead of a script.
        return runForWindow(*runner_, openScript(commands, into));
    } catch (...) {
        BC_ESCAPED();
        return std::nullopt;
    }
}

}  // namespace brindlecove
