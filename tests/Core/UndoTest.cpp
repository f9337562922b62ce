/*
 * Covers the undo data: triggers stored as a name plus JSON text, the entries that hold them, and
 * the steps and trigger that remember, forget and undo a click. A reversal's triggers become
 * StoredTrigger values inside RememberClick, which hands them to an UndoHistory when it runs. In
 * the outer JSON the stored text is base64, so a trigger's own JSON travels as one opaque string.
 * A recording history stands in for the real one and keeps the arguments of each call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Core/Step.h"
#include "Core/Undo.h"
#include "support/CoreTestTriggers.h"

namespace brindlecove {
namespace {

using testing::MoveSession;
using testing::Ping;
using testing::SetProjectFolder;
using testing::Unwritable;

Json parsed(std::string_view text) {
    return parseJson(text).value();
}

TEST(StoredTrigger, DataIsSortedCompactJsonWithEscapedSlashes) {
    auto move = StoredTrigger::from(MoveSession{"a", PlaceID::desk});
    EXPECT_EQ(move.name, "MoveSession");
    EXPECT_EQ(move.data, R"({"session":"a","to":"desk"})");
    // The data member holds plain JSON, and base64 is applied only on the way out. For the empty
    // object, the two bytes {} become e30= below.
    EXPECT_EQ(dumpJson(move.toJson()),
              R"({"data":"eyJzZXNzaW9uIjoiYSIsInRvIjoiZGVzayJ9","name":"MoveSession"})");

    auto ping = StoredTrigger::from(Ping{});
    EXPECT_EQ(ping.data, "{}");
    EXPECT_EQ(ping.toJson()["data"], "e30=");

    auto folder = StoredTrigger::from(SetProjectFolder{"Alpha", std::string("/tmp/x")});
    EXPECT_EQ(folder.data, R"({"folder":"\/tmp\/x","project":"Alpha"})");
    // The escaped text still reads back as the same trigger.
    auto back = SetProjectFolder::fromJson(parsed(folder.data));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->folder, "/tmp/x");
}

TEST(StoredTrigger, UnwritableTriggerKeepsEmptyData) {
    // A trigger that cannot be written still yields an entry with its name. Its data is empty,
    // which differs from the {} of a trigger without fields.
    auto stored = StoredTrigger::from(Unwritable{});
    EXPECT_EQ(stored.name, "Unwritable");
    EXPECT_TRUE(stored.data.empty());
    EXPECT_EQ(dumpJson(stored.toJson()), R"({"data":"","name":"Unwritable"})");
    auto back = StoredTrigger::fromJson(stored.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), stored);
}

TEST(StoredTrigger, JsonReading) {
    auto back = StoredTrigger::fromJson(parsed(R"({"name":"Ping","data":"e30="})"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), (StoredTrigger{"Ping", "{}"}));
    // In order: base64 without its padding, a character outside the alphabet, no data, no name,
    // and data that is not a string.
    for (auto bad : {R"({"name":"Ping","data":"e30"})", R"({"name":"Ping","data":"e3!="})",
                     R"({"name":"Ping"})", R"({"data":"e30="})", R"({"name":"Ping","data":7})"}) {
        EXPECT_FALSE(StoredTrigger::fromJson(parsed(bad))) << bad;
    }
    EXPECT_NE((StoredTrigger{"Ping", "{}"}), (StoredTrigger{"Ping", R"({"x":1})"}));
}

TEST(UndoEntry, EqualityAndJson) {
    // The curly quotes put non-ASCII text through the round trip.
    UndoEntry e{7, "Moved \u201Cfix\u201D to the Bin", true, {StoredTrigger::from(MoveSession{"a", "desk"})}};
    auto other = e;
    other.offered = false;
    EXPECT_NE(e, other);
    auto back = UndoEntry::fromJson(parsed(dumpJson(e.toJson())));
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), e);
    // A fractional id is refused rather than cut down to 7.
    EXPECT_FALSE(UndoEntry::fromJson(parsed(R"({"id":7.5,"did":"x","offered":true,"reverse":[]})")));
}

// Both overrides are noexcept, as the interface demands, so results are kept for the test to
// inspect instead of being checked by throwing.
struct History final : UndoHistory {
    struct Call {
        std::string did;
        bool offered;
        std::vector<StoredTrigger> reverse;
    };
    std::vector<Call> remembered;
    std::vector<std::int64_t> forgotten;
    void remember(const std::string& did, bool offered,
                  const std::vector<StoredTrigger>& reverse) noexcept override {
        remembered.push_back({did, offered, reverse});
    }
    void forget(std::int64_t id) noexcept override { forgotten.push_back(id); }
};

TEST(RememberClick, StoresEveryReversalTriggerInOrder) {
    // Three different trigger types in one list, so a mix-up in order would show in the names.
    Reversal reversal{
        "Moved a", {MoveSession{"a", "desk"}, Ping{}, SetProjectFolder{"P", std::nullopt}}, true};
    auto click = RememberClick::from(reversal);
    EXPECT_EQ(click.did, "Moved a");
    EXPECT_TRUE(click.offered);
    ASSERT_EQ(click.reverse.size(), 3u);
    EXPECT_EQ(click.reverse[0].name, "MoveSession");
    EXPECT_EQ(click.reverse[1].name, "Ping");
    EXPECT_EQ(click.reverse[2].name, "SetProjectFolder");
    // An unset folder leaves its key out instead of writing null.
    EXPECT_EQ(click.reverse[2].data, R"({"project":"P"})");

    AnyStep step = click;
    EXPECT_EQ(step.traceName(), "RememberClick");
    EXPECT_FALSE(step.changesRecord());
    History history;
    // The step targets the UndoHistory interface, so the pointer is converted to that type first
    // instead of being passed as a pointer to the derived History.
    EXPECT_TRUE(step.runOn(static_cast<UndoHistory*>(&history)).isDone());
    ASSERT_EQ(history.remembered.size(), 1u);
    EXPECT_EQ(history.remembered[0].reverse, click.reverse);

    auto back = RememberClick::fromJson(parsed(dumpJson(click.toJson())));
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), click);
    // Lacks offered, which has no default when reading.
    EXPECT_FALSE(RememberClick::fromJson(parsed(R"({"did":"x","reverse":[]})")));
}

TEST(ForgetClick, ForgetsTheEntry) {
    AnyStep step = ForgetClick{4};
    History history;
    EXPECT_TRUE(step.runOn(static_cast<UndoHistory*>(&history)).isDone());
    EXPECT_EQ(history.forgotten, std::vector<std::int64_t>{4});
    EXPECT_EQ(dumpJson(step.toJson()), R"({"id":4})");
    EXPECT_FALSE(ForgetClick::fromJson(parsed("{}")));
    EXPECT_FALSE(step.same(AnyStep(ForgetClick{5})));
}

TEST(UndoClick, Json) {
    EXPECT_EQ(dumpJson(UndoClick{}.toJson()), "{}");
    EXPECT_EQ(dumpJson(UndoClick{7}.toJson()), R"({"id":7})");
    struct Case {
        const char* json;
        std::optional<std::int64_t> id;
    };
    // A missing id and a null id both mean that no particular entry was named.
    for (auto c : {Case{"{}", std::nullopt}, Case{R"({"id":null})", std::nullopt}, Case{R"({"id":7})", 7}}) {
        auto r = UndoClick::fromJson(parsed(c.json));
        ASSERT_TRUE(r) << c.json;
        EXPECT_EQ(r->id, c.id) << c.json;
    }
    EXPECT_FALSE(UndoClick::fromJson(parsed(R"({"id":"7"})")));
    EXPECT_FALSE(UndoClick::fromJson(parsed(R"({"id":7.5})")));
    EXPECT_EQ(AnyTrigger(UndoClick{}).source(), SubsystemName::window);
    EXPECT_EQ(StoredTrigger::from(UndoClick{}).data, "{}");
    // No id is not the same as id 0; treating 0 as empty would merge the two.
    EXPECT_NE(UndoClick{}, UndoClick{0});
}

}  // namespace
}  // namespace brindlecove
