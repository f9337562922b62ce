/*
 * Tests Permissions, which turns the status of a system check into allowed, denied or notAsked,
 * caches it for a few seconds and stores definite answers in UserDefaults. Fixture supplies a
 * Platform of plain functions and a clock that moves only when a test sets it, so expiry and
 * waiting take no real time. automation() checks without the ask flag; ask() launches the
 * application if it is not running, waits for it and then checks with the flag set. Both use one
 * cache, so an asked answer also serves later automation() calls.
 */
#include <sys/stat.h>
#include "TerminalAdapter/Permissions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "TerminalAdapter/Applications.h"
#include "support/ScratchFolder.h"

namespace brindlecove {
namespace {

using testing::ScratchFolder;

// The time is atomic because one test moves the clock while another thread is inside automation().
class SetClock final : public Clock {
public:
    double now() const override { return t.load(); }
    std::atomic<double> t{1000.0};
};

struct Fixture {
    // Declared before defaults, which is built from its path; members are built in the order of
    // declaration.
    ScratchFolder folder;
    UserDefaults defaults{folder.path(), "app.brindlecoveapp"};
    std::shared_ptr<SetClock> clock = std::make_shared<SetClock>();
    std::atomic<std::int32_t> status{0};
    std::atomic<int> checks{0};
    // A plain vector without a lock, so this check function suits tests that check from one
    // thread; the test with two threads puts its own in its place.
    std::vector<bool> askFlags;

    // The check function captures this, so the fixture has to outlive the Permissions object that
    // gets the platform.
    Permissions::Platform platform() {
        Permissions::Platform p;
        p.check = [this](const std::string&, bool ask) {
            ++checks;
            askFlags.push_back(ask);
            return status.load();
        };
        // The application counts as running, so ask() has nothing to launch unless a test replaces
        // this function.
        p.isRunning = [](const std::string&) { return true; };
        p.launch = [](const std::string&) {};
        p.clock = clock;
        p.sleep = [](std::chrono::milliseconds) {};
        return p;
    }
};

const std::string kTerminal = "com.apple.Terminal";

TEST(Permissions, CachedAnswerCountsForFiveSeconds) {
    Fixture f;
    Permissions permissions(f.defaults, f.platform());
    EXPECT_EQ(permissions.automation(kTerminal), Permission::allowed);
    f.clock->t = 1001.0;
    EXPECT_EQ(permissions.automation(kTerminal), Permission::allowed);
    EXPECT_EQ(f.checks, 1);
    // The answer dates from 1000, so at 1001 it was still reused, while at 1006 it is past its
    // five seconds. The status changes only now, so denied can only come from a new check.
    f.clock->t = 1006.0;
    f.status = Permissions::kNotPermittedStatus;
    EXPECT_EQ(permissions.automation(kTerminal), Permission::denied);
    EXPECT_EQ(f.checks, 2);
    // Another application has its own entry.
    EXPECT_EQ(permissions.automation("com.googlecode.iterm2"), Permission::denied);
    EXPECT_EQ(f.checks, 3);
    EXPECT_EQ(f.askFlags, (std::vector<bool>{false, false, false}));
}

TEST(Permissions, StatusesMapAndDefiniteAnswersAreKept) {
    struct Case {
        std::int32_t status;
        std::optional<std::string> stored;
        Permission expected;
        std::optional<std::string> storedAfter;
    };
    // For -600 the stored text counts only if it is a known answer: "maybe" is treated like no
    // answer, yet stays in the file untouched.
    const Case cases[] = {
        {0, std::nullopt, Permission::allowed, "allowed"},
        {-1743, "allowed", Permission::denied, "denied"},
        // Not running: the last definite answer.
        {-600, "denied", Permission::denied, "denied"},
        {-600, "allowed", Permission::allowed, "allowed"},
        {-600, std::nullopt, Permission::notAsked, std::nullopt},
        {-600, "maybe", Permission::notAsked, "maybe"},
        // Consent would be required: no answer, the stored one stays.
        {-1744, "allowed", Permission::notAsked, "allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Fixture f;
        // The key is "permission." and the bundle id, so each application has a stored answer of
        // its own.
        if (c.stored) f.defaults.setString("permission.com.apple.Terminal", *c.stored);
        f.status = c.status;
        Permissions permissions(f.defaults, f.platform());
        EXPECT_EQ(permissions.automation(kTerminal), c.expected);
        EXPECT_EQ(f.defaults.string("permission.com.apple.Terminal"), c.storedAfter);
    }
}

TEST(Permissions, TheSameDefiniteAnswerAgainLeavesTheDefaultsFileAlone) {
    Fixture f;
    Permissions permissions(f.defaults, f.platform());
    // Storing a changed answer gives the file a new inode, as the end of this test shows, so an
    // equal inode means that nothing was written. 0 stands for a file that cannot be found.
    auto inode = [&] {
        struct stat st {};
        return ::stat(f.defaults.file().c_str(), &st) == 0 ? st.st_ino : 0;
    };
    EXPECT_EQ(permissions.automation(kTerminal), Permission::allowed);
    const auto first = inode();
    ASSERT_NE(first, 0u);
    for (int i = 0; i < 3; ++i) {
        f.clock->t += 6;  // past the cache: the system is asked and the answer kept again
        EXPECT_EQ(permissions.automation(kTerminal), Permission::allowed);
    }
    // One check at the start and three after expiry: the system really was asked each time, so it
    // is not the cache that kept the file unchanged.
    EXPECT_EQ(f.checks, 4);
    EXPECT_EQ(inode(), first);  // never rewritten
    f.status = -1743;
    f.clock->t += 6;
    EXPECT_EQ(permissions.automation(kTerminal), Permission::denied);
    EXPECT_NE(inode(), first);
    EXPECT_EQ(f.defaults.string("permission.com.apple.Terminal"), "denied");
}

TEST(Permissions, AskLaunchesAndWaitsAtMostFiftyChecks) {
    struct Case {
        int runsAfterChecks;  // isRunning turns true on this call (0: never)
        int expectedSleeps;
        std::int32_t status;
        Permission expected;
    };
    const Case cases[] = {
        {1, 0, 0, Permission::allowed},       // already running: no launch
        {4, 2, 0, Permission::allowed},       // runs on the third look after launching
        {0, 50, -600, Permission::notAsked},  // never starts: 50 looks, 50 pauses
        {0, 50, -1743, Permission::denied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runsAfterChecks);
        Fixture f;
        auto platform = f.platform();
        int looks = 0, launches = 0, sleeps = 0;
        // The first look comes before the launch. With runsAfterChecks at 4, looks 2 and 3 fail
        // with a pause after each and look 4 succeeds, which makes 2 sleeps. If the application
        // never starts, 50 pauses of 100 milliseconds end the wait after 5 seconds.
        platform.isRunning = [&](const std::string&) {
            ++looks;
            return c.runsAfterChecks != 0 && looks >= c.runsAfterChecks;
        };
        platform.launch = [&](const std::string&) { ++launches; };
        platform.sleep = [&](std::chrono::milliseconds d) {
            EXPECT_EQ(d, std::chrono::milliseconds(100));
            ++sleeps;
        };
        f.status = c.status;
        // For -600, automation() would fall back on this stored answer. ask() must not, and so the
        // third case expects notAsked.
        f.defaults.setString("permission.com.apple.Terminal", "allowed");
        Permissions permissions(f.defaults, platform);
        EXPECT_EQ(permissions.ask(kTerminal), c.expected);
        // There is a single launch even if the application never starts.
        EXPECT_EQ(launches, c.runsAfterChecks == 1 ? 0 : 1);
        EXPECT_EQ(sleeps, c.expectedSleeps);
        EXPECT_EQ(f.askFlags, std::vector<bool>{true});
        // The asked answer is cached: no further check.
        EXPECT_EQ(permissions.automation(kTerminal), c.expected);
        // This holds for notAsked too: it is cached like the others, though it is not a definite
        // answer.
        EXPECT_EQ(f.checks, 1);
    }
}

TEST(Permissions, SlowerPlainCheckKeepsTheAskedAnswer) {
    Fixture f;
    // checking tells that the plain check has begun and release lets it end, so the asked answer
    // is certain to arrive in between. Each promise can be set only once, so a second plain check
    // would throw.
    std::promise<void> checking, release;
    auto platform = f.platform();
    platform.check = [&](const std::string&, bool ask) -> std::int32_t {
        if (ask) return Permissions::kAllowedStatus;
        checking.set_value();
        release.get_future().wait();
        return -1744;  // would answer notAsked
    };
    Permissions permissions(f.defaults, platform);
    auto plain = std::async(std::launch::async, [&] { return permissions.automation(kTerminal); });
    checking.get_future().wait();
    // Moves the time on, so that the asked answer is newer than the start of the plain check at
    // 1000.
    f.clock->t = 1000.5;
    EXPECT_EQ(permissions.ask(kTerminal), Permission::allowed);
    release.set_value();
    // The late status alone would mean notAsked; the plain call returns the newer asked answer
    // instead of its own.
    EXPECT_EQ(plain.get(), Permission::allowed);
    // The cache still holds the asked answer.
    f.clock->t = 1001.0;
    EXPECT_EQ(permissions.automation(kTerminal), Permission::allowed);
    EXPECT_EQ(f.defaults.string("permission.com.apple.Terminal"), "allowed");
}

TEST(Permissions, OverACatalogueItsApplicationsAnswerAndWithoutOneNoneRuns) {
    std::vector<std::string> spawned;
    // Both programs can be found but only Terminal runs, and that is what separates status 0 from
    // -600 below.
    LocalApplications apps(
        {{"com.apple.Terminal", "Terminal"}, {"com.googlecode.iterm2", "iTerm2"}},
        [](const std::string& name) { return name == "Terminal"; },
        [](const std::string& program) -> std::optional<std::string> { return "/opt/bin/" + program; },
        [&](const std::string& file) { spawned.push_back(file); });
    EXPECT_EQ(Permissions::appleEvents(apps, "com.apple.Terminal", false), 0);
    EXPECT_EQ(Permissions::appleEvents(apps, "com.googlecode.iterm2", true), -600);
    EXPECT_EQ(Permissions::appleEvents(apps, "", false), -600);
    ScratchFolder folder;
    UserDefaults defaults(folder.path(), "app.brindlecoveapp");
    Permissions::Platform platform = Permissions::over(apps);
    // iTerm2 never starts running here, so without this ask() would go through its pauses in real
    // time.
    platform.sleep = [](std::chrono::milliseconds) {};
    Permissions desktop(defaults, platform);
    EXPECT_EQ(desktop.automation("com.apple.Terminal"), Permission::allowed);
    desktop.ask("com.googlecode.iterm2");  // not running: started through the catalogue
    EXPECT_EQ(spawned, std::vector<std::string>{"/opt/bin/iTerm2"});

    // A separate folder, because the first one now holds "allowed" for Terminal, and a stored
    // answer comes back when the application is not running.
    UserDefaults otherDefaults(folder / "other", "app.brindlecoveapp");
    Permissions none(otherDefaults, {});
    EXPECT_NE(none.automation("com.apple.Terminal"), Permission::allowed);
    // Accessibility counts as granted unless the platform says otherwise.
    EXPECT_TRUE(none.accessibility());
    Permissions::Platform untrusted;
    untrusted.accessibilityTrusted = false;
    EXPECT_FALSE(Permissions(defaults, untrusted).accessibility());
}

}  // namespace
}  // namespace brindlecove
