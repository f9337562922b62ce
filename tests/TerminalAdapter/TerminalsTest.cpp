/*
 * Checks how the terminal service picks a host and what it then does with it, using a rig with
 * Terminal as first host and iTerm2 as second. A scan lists the tabs of the running hosts and
 * settles which host owns each tty. Focusing and closing find their host through a recorded
 * program name or that scan, while opening goes by the stored choice, the last terminal in front
 * and the running hosts. Closing is queued, so its effects show only after the rig's closing queue
 * has been run.
 */
#include "TerminalAdapter/Terminals.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "TerminalsRig.h"

namespace brindlecove {
namespace {

using testing::kITerm;
using testing::kITermName;
using testing::kTerminal;
using testing::kTerminalName;
using testing::ListingOnlyHost;
using testing::Rig;
using testing::ScratchFolder;

// Both fake hosts list ttys003. Terminal comes first in the host order, so the tab is listed once
// and belongs to it, while ttys007 is left to iTerm2. Because the application in front is a host,
// its id is also stored as lastTerminal, which later steers where new sessions open.
TEST(TerminalsScan, FirstHostOwnsSharedTtysAndListsEachOnce) {
    Rig rig;
    TerminalScan scan = rig.terminals.scan(kTerminal, {kTerminal, kITerm});
    EXPECT_EQ(scan.tabs,
              (std::vector<Tab>{
                  {"/dev/ttys001", "\u2733 build"}, {"/dev/ttys003", "tests"}, {"/dev/ttys007", "docs"}}));
    EXPECT_EQ(scan.front, "/dev/ttys003");
    EXPECT_TRUE(scan.terminalFrontmost);
    EXPECT_EQ(rig.defaults.string("lastTerminal"), kTerminal);
    EXPECT_EQ(rig.terminals.owner("/dev/ttys003", std::nullopt), rig.terminal);
    EXPECT_EQ(rig.terminals.owner("/dev/ttys007", std::nullopt), rig.iterm);
}

TEST(TerminalsScan, LeavesOutHostsNotRunningOrRefused) {
    struct Case {
        std::optional<std::string> frontmost;
        std::set<std::string> running;
        std::string refused;
        std::vector<std::string> ttys;
        // Empty unless the host in front is also running and not refused, since the front tty
        // comes from that host's own listing.
        std::string front;
        bool terminalFrontmost;
        // Each case starts with com.apple.Terminal.before stored, so finding that value afterwards
        // means that the scan wrote nothing.
        std::optional<std::string> lastTerminal;
    };
    const Case cases[] = {
        // iTerm2 in front but refused: nothing from it, yet it counts as the terminal in front.
        {kITerm, {kTerminal, kITerm}, kITerm, {"/dev/ttys001", "/dev/ttys003"}, "", true, kITerm},
        // A front application that is no host changes nothing.
        {"com.apple.Safari",
         {kTerminal, kITerm},
         "",
         {"/dev/ttys001", "/dev/ttys003", "/dev/ttys007"},
         "",
         false,
         "com.apple.Terminal.before"},
        // Terminal not running: iTerm2 owns ttys003 now.
        {kITerm, {kITerm}, "", {"/dev/ttys003", "/dev/ttys007"}, "/dev/ttys007", true, kITerm},
        // Frontmost and not running: still a host in front.
        {kTerminal, {kITerm}, "", {"/dev/ttys003", "/dev/ttys007"}, "", true, kTerminal},
        {std::nullopt, {}, "", {}, "", false, "com.apple.Terminal.before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frontmost.value_or("none"));
        Rig rig;
        rig.defaults.setString("lastTerminal", "com.apple.Terminal.before");
        rig.refused = c.refused;
        TerminalScan scan = rig.terminals.scan(c.frontmost, c.running);
        std::vector<std::string> ttys;
        for (const Tab& tab : scan.tabs) ttys.push_back(tab.tty);
        EXPECT_EQ(ttys, c.ttys);
        EXPECT_EQ(scan.front, c.front);
        EXPECT_EQ(scan.terminalFrontmost, c.terminalFrontmost);
        EXPECT_EQ(rig.defaults.string("lastTerminal"), c.lastTerminal);
        // A refusal met while scanning is passed over silently. Focusing is different: there a
        // refused host is reported as blocked.
        EXPECT_TRUE(rig.blocked.empty());
    }
}

TEST(TerminalsOwner, RecordedProgramThenScanThenFirstHost) {
    Rig rig;
    // This scan gives ttys003 to Terminal and ttys007 to iTerm2. The first two checks name the
    // opposite program on purpose, to show that a recorded program wins over the scan.
    rig.terminals.scan(std::nullopt, {kTerminal, kITerm});
    EXPECT_EQ(rig.terminals.owner("/dev/ttys003", "iTerm.app"), rig.iterm);
    EXPECT_EQ(rig.terminals.owner("/dev/ttys007", "Apple_Terminal"), rig.terminal);
    // WezTerm matches no host, so the scan decides for ttys007. For ttys099 the scan knows nothing
    // either, and the first host is the answer.
    EXPECT_EQ(rig.terminals.owner("/dev/ttys007", "WezTerm"), rig.iterm);
    EXPECT_EQ(rig.terminals.owner("/dev/ttys099", "WezTerm"), rig.terminal);
    EXPECT_EQ(rig.terminals.owner("/dev/ttys099", std::nullopt), rig.terminal);
    EXPECT_EQ(rig.terminals.host(kITerm), rig.iterm);
    // Unlike owner, this lookup has no fallback: a missing or unknown id gives null.
    EXPECT_EQ(rig.terminals.host(std::nullopt), nullptr);
    EXPECT_EQ(rig.terminals.host("org.other"), nullptr);
}

TEST(TerminalsOpener, ChoiceThenLastTerminalThenRunningThenFirst) {
    struct Case {
        std::optional<std::string> choice;
        std::optional<std::string> lastTerminal;
        std::set<std::string> running;
        std::string expected;
    };
    // A source that names no known host is passed over. With choice org.gone and last terminal
    // iTerm2 the answer is iTerm2; with last terminal org.gone and nothing running it is Terminal,
    // the first host. In the fourth case iTerm2 wins only because it is the one running.
    const Case cases[] = {
        {kITerm, kTerminal, {kTerminal}, kITerm},  {std::nullopt, kITerm, {kTerminal}, kITerm},
        {"org.gone", kITerm, {}, kITerm},          {std::nullopt, std::nullopt, {kITerm}, kITerm},
        {std::nullopt, "org.gone", {}, kTerminal},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.terminals.setChoice(c.choice);
        if (c.lastTerminal) rig.defaults.setString("lastTerminal", *c.lastTerminal);
        // No application in front is passed, so the scan supplies the running hosts without
        // overwriting the lastTerminal set just above.
        rig.terminals.scan(std::nullopt, c.running);
        ASSERT_NE(rig.terminals.opener(), nullptr);
        EXPECT_EQ(rig.terminals.opener()->bundleID(), c.expected);
    }
}

TEST(TerminalsOpener, OpenersAreInstalledHostsThatOpenTabs) {
    // Everything but Terminal counts as installed here.
    Rig rig(0, [](const std::string& id) { return id != kTerminal; });
    ASSERT_EQ(rig.terminals.openers().size(), 1u);
    EXPECT_EQ(rig.terminals.openers()[0], rig.iterm);
    // Not installed, yet still the fallback opener.
    EXPECT_EQ(rig.terminals.opener(), rig.terminal);

    rig.terminals.setChoice(kITerm);
    EXPECT_EQ(rig.terminals.choice(), kITerm);
    rig.terminals.setChoice(std::nullopt);
    EXPECT_EQ(rig.terminals.choice(), std::nullopt);
    // Clearing the choice removes the stored key; no empty value is left behind.
    EXPECT_EQ(rig.defaults.value("openSessionsIn"), std::nullopt);

    ScratchFolder folder;
    UserDefaults defaults(folder.path(), "app.brindlecoveapp");
    Terminals listingOnly({std::make_shared<ListingOnlyHost>(kTerminalName)}, defaults, {});
    // A host that can only list tabs is no opener, not even as the fallback, so callers must be
    // ready for null.
    EXPECT_EQ(listingOnly.opener(), nullptr);
    EXPECT_TRUE(listingOnly.openers().empty());
}

TEST(TerminalsFocus, AllowedHostFocusesRefusedHostIsBlocked) {
    Rig rig;
    // Nothing has been scanned in this test, so the recorded program alone leads to iTerm2.
    rig.terminals.focus("/dev/ttys007", "iTerm.app");
    EXPECT_EQ(rig.iterm->focused(), std::vector<std::string>{"/dev/ttys007"});
    rig.refused = kITerm;
    rig.terminals.focus("/dev/ttys008", "iTerm.app");
    // Still only the first focus: the refused one never reached the host, and the host's id was
    // reported as blocked instead.
    EXPECT_EQ(rig.iterm->focused().size(), 1u);
    EXPECT_EQ(rig.blocked, std::vector<std::string>{kITerm});

    ScratchFolder folder;
    UserDefaults defaults(folder.path(), "app.brindlecoveapp");
    Terminals listingOnly({std::make_shared<ListingOnlyHost>(kTerminalName)}, defaults, {});
    listingOnly.focus("/dev/ttys001", std::nullopt);  // cannot focus: nothing happens
}

TEST(TerminalsClose, SignalsWaitsAndTypesExitOnlyOnceTheProcessIsGone) {
    struct Case {
        const char* name;
        // How many checks still find the process alive; -1 means that it never ends.
        int survivesChecks;
        std::string tty;
        std::string refused;
        std::size_t sleeps;
        std::vector<std::string> exited;
    };
    // Each check that finds the process alive is followed by a wait of 100 ms, 30 at most, so
    // about 3 s. Surviving 3 checks costs 3 waits, then exit is typed. Surviving 30 uses up all
    // the waits and the look after them still finds it gone, whereas a process that never ends
    // gets no exit typed at all.
    const Case cases[] = {
        {"ignores SIGTERM", -1, "/dev/ttys003", "", 30, {}},
        {"ends at once", 0, "/dev/ttys003", "", 0, {"/dev/ttys003"}},
        {"ends after three checks", 3, "/dev/ttys003", "", 3, {"/dev/ttys003"}},
        {"ends on the last check", 30, "/dev/ttys003", "", 30, {"/dev/ttys003"}},
        {"no tty", 0, "", "", 0, {}},
        {"refused host", 0, "/dev/ttys003", kTerminal, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.survivesChecks);
        rig.refused = c.refused;
        rig.terminals.close(std::int32_t{4242}, c.tty, std::string("Apple_Terminal"));
        // Nothing happens on the caller's thread.
        EXPECT_TRUE(rig.signals->sent().empty());
        EXPECT_EQ(rig.closing->runPending(), 1u);
        // SIGTERM goes out in every case. A missing tty or a refused host only keeps exit from
        // being typed, and the refusal isn't reported as blocked.
        EXPECT_EQ(rig.signals->sent(), (std::vector<std::pair<std::int32_t, int>>{{4242, SIGTERM}}));
        EXPECT_EQ(rig.signals->slept(),
                  std::vector<std::chrono::microseconds>(c.sleeps, std::chrono::microseconds(100000)));
        EXPECT_EQ(rig.terminal->exited(), c.exited);
        EXPECT_TRUE(rig.blocked.empty());
    }
}

TEST(TerminalsClose, IdsOutsideTheRangeOrOurOwnAreLeftAlone) {
    // To kill, 0 and negative ids mean process groups, 1 is the system's first process, and
    // getpid() is the test itself. 2147483648 is one more than a 32-bit id can hold and would turn
    // negative if narrowed.
    for (std::int64_t pid : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-7}, std::int64_t{::getpid()},
                             std::int64_t{2147483648}}) {
        SCOPED_TRACE(pid);
        Rig rig;
        rig.terminals.close(pid, "/dev/ttys003", std::nullopt);
        // Such ids are turned down before anything is queued.
        EXPECT_EQ(rig.closing->pendingCount(), 0u);
    }
    Rig rig;
    // The largest 32-bit id is still accepted, and an empty tty doesn't stop the close from being
    // queued.
    rig.terminals.close(std::int64_t{2147483647}, "", std::nullopt);
    EXPECT_EQ(rig.closing->pendingCount(), 1u);
}

// No terminal can be driven without an executable script program, or without one installed host.
TEST(TerminalsDrivable, NeedsAnExecutableScriptProgramAndAnInstalledHost) {
    ScratchFolder folder;
    const std::string runnable = folder.write("osascript", "#!/bin/sh\n").string();
    ::chmod(runnable.c_str(), 0755);
    const std::string plain = folder.write("plain", "#!/bin/sh\n").string();
    ::chmod(plain.c_str(), 0644);
    // On a directory the execute bit means search permission, so a bare access check with X_OK
    // would pass. The case built on it expects false, so being executable isn't enough.
    std::filesystem::create_directory(folder / "dir");
    ::chmod((folder / "dir").c_str(), 0755);
    struct Case {
        std::string program;
        std::set<std::string> installed;
        bool drivable;
    };
    const Case cases[] = {
        {runnable, {kTerminal}, true},
        {runnable, {kITerm}, true},
        {runnable, {}, false},
        {runnable, {"com.mitchellh.ghostty"}, false},  // installed, but no host
        {plain, {kTerminal, kITerm}, false},
        {(folder / "dir").string(), {kTerminal}, false},
        {(folder / "missing").string(), {kTerminal}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + std::to_string(c.installed.size()));
        Rig rig;
        Terminals terminals({rig.terminal, rig.iterm}, rig.defaults,
                            [&](const std::string& id) { return c.installed.count(id) > 0; },
                            Terminals::Platform{rig.opening, rig.closing, rig.signals, rig.links, c.program});
        EXPECT_EQ(terminals.drivable(), c.drivable);
        // The static form must agree with the member when given the same program, hosts and
        // installed check.
        EXPECT_EQ(Terminals::drivable(c.program, terminals.hosts(),
                                      [&](const std::string& id) { return c.installed.count(id) > 0; }),
                  c.drivable);
    }
    // The default program on this machine: /usr/bin/osascript.
    Rig rig;
    // The expected value is worked out on the machine running the test, so this holds with or
    // without osascript.
    EXPECT_EQ(rig.terminals.drivable(), ::access("/usr/bin/osascript", X_OK) == 0);
}

}  // namespace
}  // namespace brindlecove
