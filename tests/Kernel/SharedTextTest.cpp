#include "Kernel/SharedText.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace brindlecove {
namespace {

// Reads and compares as the optional text it stands for: absent is not the empty text.
TEST(SharedText, ComparesByValueAsAnOptionalText) {
    struct Case {
        SharedText a;
        std::optional<std::string> b;
        bool equal;
    };
    const Case cases[] = {
        {SharedText(), std::nullopt, true},
        {SharedText(""), std::nullopt, false},
        {SharedText(""), std::string(), true},
        {SharedText("/w"), std::string("/w"), true},
        {SharedText("/w"), std::string("/p"), false},
        {SharedText(), std::string(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a;
        EXPECT_EQ(c.a == SharedText(c.b), c.equal) << c.a;
        EXPECT_EQ(std::optional<std::string>(c.a), c.a.has_value() ? std::optional<std::string>(*c.a) : std::nullopt);
    }
    SharedText held("claude");
    SharedText copy = held;
    held.reset();
    EXPECT_FALSE(held);
    EXPECT_EQ(copy, "claude");
    EXPECT_EQ(copy.value_or("x"), "claude");
    EXPECT_EQ(held.value_or("x"), "x");
    EXPECT_THROW((void)held.value(), std::bad_optional_access);
}

// One copy per distinct value, whichever thread asks; a value lives as long as someone holds it.
TEST(TextPool, GivesOneCopyOfEachValueToEveryThread) {
    TextPool pool;
    std::vector<SharedText> got(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < 200; ++n) got[i] = pool.text("/Users/dana/src/app");
        });
    for (auto& t : threads) t.join();
    for (const SharedText& t : got) EXPECT_EQ(t.get(), got[0].get());
    EXPECT_NE(pool.text("/Users/dana/src/other").get(), got[0].get());

    const std::string* before = got[0].get();
    pool.prune();  // still held: kept
    EXPECT_EQ(pool.text("/Users/dana/src/app").get(), before);
    std::vector<SharedText>().swap(got);
    SharedText kept = pool.text("/Users/dana/src/app");
    pool.prune();
    EXPECT_EQ(*kept, "/Users/dana/src/app");  // the pool let go; the holder's copy stays whole
}

}  // namespace
}  // namespace brindlecove
