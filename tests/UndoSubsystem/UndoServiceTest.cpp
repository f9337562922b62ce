/*
 * Checks the undo list: entries get rising numbers, only the newest twenty stay, and single ones
 * can be forgotten by number. Listeners connected to willChange are called before each change, so
 * what they read is the list as it was.
 */
#include "UndoSubsystem/UndoService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brindlecove {
namespace {

std::vector<std::int64_t> ids(const UndoService& undo) {
    std::vector<std::int64_t> out;
    for (const auto& entry : undo.entries()) out.push_back(entry.id);
    return out;
}

// Both ends are included, and a start above the end gives an empty list.
std::vector<std::int64_t> range(std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> out;
    for (auto i = from; i <= to; ++i) out.push_back(i);
    return out;
}

// In a fresh service the numbers run one ahead of the names: "move 0" gets id 1.
void rememberTimes(UndoService& undo, int times) {
    for (int i = 0; i < times; ++i) undo.remember("move " + std::to_string(i), true, {});
}

TEST(UndoService, Remember_NumbersFromOneAndKeepsTheValues) {
    UndoService undo;
    std::vector<StoredTrigger> reverse{{"MoveSession", R"({"place":"desk","session":"a"})"},
                                       {"RenameSession", ""}};
    undo.remember("Moved to Drawer", false, reverse);
    undo.remember("Renamed", true, {});

    ASSERT_EQ(undo.entries().size(), 2u);
    EXPECT_EQ(undo.entries()[0], (UndoEntry{1, "Moved to Drawer", false, reverse}));
    EXPECT_EQ(undo.entries()[1], (UndoEntry{2, "Renamed", true, {}}));
    EXPECT_EQ(undo.numbered(), 2);
}

TEST(UndoService, Remember_KeepsOnlyTheNewestTwenty) {
    struct Case {
        int remembered;
        std::int64_t oldest;
    };
    // The oldest id left is remembered - 20 + 1, so 25 remembered leave 6 to 25, and 60 leave 41
    // to 60.
    for (Case c : {Case{20, 1}, Case{21, 2}, Case{25, 6}, Case{60, 41}}) {
        UndoService undo;
        rememberTimes(undo, c.remembered);
        EXPECT_EQ(ids(undo), range(c.oldest, c.remembered)) << c.remembered << " remembered";
    }
}

TEST(UndoService, Forget_RemovesOnlyThatEntryAndNumbersAreNeverReused) {
    UndoService undo;
    rememberTimes(undo, 25);
    undo.forget(10);

    auto expected = range(6, 9);
    for (auto i : range(11, 25)) expected.push_back(i);
    EXPECT_EQ(ids(undo), expected);

    undo.forget(10);  // already forgotten
    undo.forget(3);   // dropped by depth
    undo.forget(99);  // never given
    EXPECT_EQ(ids(undo), expected);

    // Even with the newest entry gone, its number isn't handed out again: the next one is 26, not
    // 25.
    undo.forget(25);
    undo.remember("again", true, {});
    EXPECT_EQ(undo.entries().back().id, 26);
}

TEST(UndoService, Changes_AreAnnouncedBeforeTheyAreMade) {
    UndoService undo;
    std::vector<std::size_t> sizesSeen;
    undo.willChange.connect([&] { sizesSeen.push_back(undo.entries().size()); });

    rememberTimes(undo, 20);
    EXPECT_EQ(sizesSeen.size(), 20u);
    EXPECT_EQ(sizesSeen.front(), 0u);  // told before the first entry went in

    sizesSeen.clear();
    undo.remember("twenty-first", true, {});  // append, then drop the oldest
    // Going past the limit is two changes, each announced: at 20 before the append and at 21
    // before the oldest is dropped. A listener can therefore see 21 entries for a moment.
    EXPECT_EQ(sizesSeen, (std::vector<std::size_t>{20, 21}));

    sizesSeen.clear();
    undo.forget(12345);  // told even though nothing changes
    EXPECT_EQ(sizesSeen, (std::vector<std::size_t>{20}));
}

TEST(UndoService, NotOffered_StaysLikeAnyOther) {
    // An entry that isn't offered still takes its place in the list; only its flag differs.
    UndoService undo;
    undo.remember("quiet", false, {});
    undo.remember("loud", true, {});
    ASSERT_EQ(undo.entries().size(), 2u);
    EXPECT_FALSE(undo.entries()[0].offered);
    EXPECT_TRUE(undo.entries()[1].offered);
}

}  // namespace
}  // namespace brindlecove
