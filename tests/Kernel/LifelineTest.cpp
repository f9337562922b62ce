/*
 * Checks that callbacks bound to an owner do nothing once its lifeline has ended, whether by end()
 * or by the owner's destruction. A guarded callback receives the owner as its first argument, and
 * a Weak handle reads as null from the same moment.
 */
#include "Kernel/Lifeline.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace brindlecove {
namespace {

struct Owner {
    Lifeline<Owner> line{*this};
    std::vector<int> seen;
};

TEST(Lifeline, GuardedWorkRunsOnlyWhileItsOwnerLives) {
    std::vector<std::function<void(int)>> queued;
    auto owner = std::make_unique<Owner>();
    queued.push_back(owner->line.guard([](Owner& o, int n) { o.seen.push_back(n); }));
    queued.push_back(owner->line.guard([](Owner& o, int n) { o.seen.push_back(n * 10); }));
    queued[0](1);
    EXPECT_EQ(owner->seen, std::vector<int>{1});

    const auto weak = owner->line.weak();
    EXPECT_EQ(weak.get(), owner.get());
    owner->line.end();  // ended before the owner goes: the rest finds it gone
    // The Owner object still exists here and only its line has ended. Had the callback run, it
    // would have added 20 to seen.
    queued[1](2);
    EXPECT_EQ(owner->seen, std::vector<int>{1});
    EXPECT_EQ(weak.get(), nullptr);
    owner.reset();
    queued[0](3);  // long after: nothing
}

TEST(Lifeline, WeakFromAGoneOwnerIsNull) {
    Lifeline<Owner>::Weak weak;
    EXPECT_FALSE(weak);
    {
        Owner owner;
        weak = owner.line.weak();
        EXPECT_TRUE(weak);
    }
    EXPECT_FALSE(weak);
    EXPECT_EQ(weak.get(), nullptr);
}

}  // namespace
}  // namespace brindlecove
