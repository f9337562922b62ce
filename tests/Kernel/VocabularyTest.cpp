/*
 * Holds fixed a set of values that other code can build on: a name, the order of an enum, equality
 * of a record and the configuration constants, plus the search for another process id in a list.
 * Most configuration checks are static_assert, so a changed value stops the build instead of
 * failing a test run. The text constants are compared at run time.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "Kernel/Config.h"
#include "Kernel/Permission.h"
#include "Kernel/Resumable.h"
#include "Kernel/SingleInstance.h"

namespace brindlecove {
namespace {

TEST(SingleInstance, RevealName) {
    EXPECT_EQ(SingleInstance::reveal(), "app.brindlecoveapp.reveal");
    // The addresses are equal, so both calls refer to one object and not to a fresh copy.
    EXPECT_EQ(&SingleInstance::reveal(), &SingleInstance::reveal());
}

TEST(SingleInstance, OtherCopy) {
    struct Case {
        std::vector<std::int32_t> pids;
        std::int32_t me;
        std::optional<std::int32_t> expected;
    };
    // The result is the first id in list order that is not me, not the smallest: {9, 7} gives 9.
    // Repeats of me are passed over, and -1 is returned like any other id.
    const Case cases[] = {
        {{}, 5, std::nullopt}, {{5}, 5, std::nullopt}, {{5, 5, 5}, 5, std::nullopt},
        {{5, 7, 9}, 5, 7},     {{7, 5}, 5, 7},         {{9, 7}, 5, 9},
        {{-1}, 5, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(SingleInstance::other(c.pids, c.me), c.expected);
}

TEST(Resumable, EqualityComparesEveryField) {
    Resumable base{"/w", "s1", Agent::claude};
    EXPECT_FALSE(base.prompt.has_value());
    EXPECT_FALSE(base.forkOf.has_value());
    EXPECT_EQ(base, (Resumable{"/w", "s1", Agent::claude, std::nullopt, std::nullopt}));

    // An empty prompt is not the same as no prompt, and the same holds for forkOf below.
    Resumable emptyPrompt = base;
    emptyPrompt.prompt = "";
    EXPECT_NE(base, emptyPrompt);
    Resumable emptyFork = base;
    emptyFork.forkOf = "";
    EXPECT_NE(base, emptyFork);
    EXPECT_NE(base, (Resumable{"/w", "s1", Agent::codex}));
    // The folder is compared as text, so a trailing slash makes a different value.
    EXPECT_NE(base, (Resumable{"/w/", "s1", Agent::claude}));
}

TEST(Permission, CasesInOrder) {
    // Only the order is fixed here, not the numbers behind the names.
    EXPECT_LT(static_cast<int>(Permission::notAsked), static_cast<int>(Permission::allowed));
    EXPECT_LT(static_cast<int>(Permission::allowed), static_cast<int>(Permission::denied));
}

TEST(Config, SpotValuesAndTypes) {
    static_assert(Config::Look::scanEvery == 3.0);
    static_assert(Config::Look::coalesce == 0.15);
    static_assert(Config::Panel::minSize == Size{80, 24});
    static_assert(Config::Panel::firstInset.width == 320 && Config::Panel::firstInset.height == 20);
    static_assert(Config::Panel::Resize::minWidth == 260 && Config::Panel::Resize::maxWidth == 900);
    static_assert(Config::Zoom::min == 0.7 && Config::Zoom::max == 2.0);
    static_assert(Config::Controls::ejectClose == 0.34);
    static_assert(Config::Terminal::closeWaitStep == 100000u);
    // decltype of a constant includes its const, so is_same_v would be false without remove_cv_t.
    static_assert(std::is_same_v<std::remove_cv_t<decltype(Config::Terminal::closeWaitStep)>, std::uint32_t>);
    static_assert(std::is_same_v<std::remove_cv_t<decltype(Config::Undo::depth)>, std::ptrdiff_t>);
    static_assert(std::is_same_v<std::remove_cv_t<decltype(Config::Look::dragEvery)>, double>);
    static_assert(Config::Companion::readBytes == 1500000 && Config::Companion::tailChars == 4000);
    // Ties two settings together: changing one of them alone breaks the build.
    static_assert(Config::Loop::summarizeEvery == Config::Undo::incinerateGrace);
    EXPECT_EQ(Config::Companion::localModel, "qwen3.5:latest");
    EXPECT_EQ(Config::Companion::keepAlive, "10m");
}

}  // namespace
}  // namespace brindlecove
