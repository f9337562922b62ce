/*
 * Checks a helper that calls a read function for each index and returns the answers in index
 * order, cutting the result at the lowest index whose read threw.
 */
#include "StorageSubsystem/ManyReads.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace brindlecove {
namespace {

TEST(ManyReads, AnswersInIndexOrderWhateverTheCount) {
    for (std::size_t count : {0u, 1u, 5u, 127u, 128u, 1000u, 5000u}) {
        auto out = readEach<std::size_t>(count, [](std::size_t i) -> std::optional<std::size_t> {
            // An empty answer keeps its slot, so the output size still equals the count.
            if (i % 3 == 0) return std::nullopt;
            return i * 2;
        });
        ASSERT_EQ(out.size(), count);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(out[i], i % 3 == 0 ? std::nullopt : std::optional<std::size_t>(i * 2)) << i;
    }
}

TEST(ManyReads, StopsJustBeforeTheFirstReadThatThrew) {
    for (std::size_t count : {10u, 4000u}) {
        auto out = readEach<int>(count, [&](std::size_t i) -> std::optional<int> {
            // Two reads throw: for a count of 10 these are 5 and 9. The lower one decides, leaving
            // the five answers 0 to 4.
            if (i == count / 2 || i == count - 1) throw std::runtime_error("unreadable");
            return static_cast<int>(i);
        });
        ASSERT_EQ(out.size(), count / 2) << count;
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], static_cast<int>(i));
    }
}

}  // namespace
}  // namespace brindlecove
