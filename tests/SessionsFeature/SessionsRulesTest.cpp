/*
 * Checks the session rules as plain functions: sessions, saved state and times go in as arguments
 * and a result comes back, so no model is needed. tidy() and order() decide what survives of the
 * saved state when files vanish, while verdict() decides what becomes of a single file. Several
 * tests are tables whose values sit on a limit and one step past it, so changing a comparison from
 * "more than" to "at least" makes a row fail.
 */
#include <gtest/gtest.h>

#include "SessionsFeature/SessionsRules.h"
#include "support/SessionsFeatureFakes.h"

namespace brindlecove {
namespace {

using testing::makeSession;
using Ids = std::vector<std::string>;

// The first character goes only if it is no letter, digit or combining mark and a space follows
// it. So "- dashed title" loses its dash, while a glyph written directly against "Fix" stays. Just
// one space goes with it: of two, the second remains.
TEST(SessionsRulesTest, StripGlyph_RemovesOneLeadingGlyphAndOneSpace) {
    struct Case {
        const char* title;
        const char* want;
    } cases[] = {
        {"\u2733 Fix the parser", "Fix the parser"},
        {"Fix the parser", "Fix the parser"},
        {"\u2733Fix", "\u2733Fix"},
        {"\u2733 ", ""},
        {"\u2733  word", " word"},
        {"", ""},
        {"\u280B Working on it", "Working on it"},    // braille spinner frame
        {"\u25D0 Thinking", "Thinking"},              // quarter circle
        {"\u00E9t\u00E9 notes", "\u00E9t\u00E9 notes"},  // a letter first
        {"3 tabs open", "3 tabs open"},              // a number first
        {"\u0301 combining first", "\u0301 combining first"},  // a mark first
        {"- dashed title", "dashed title"},
    };
    for (const auto& c : cases) EXPECT_EQ(SessionsRules::stripGlyph(c.title), c.want) << c.title;
}

// Needs the raw title, because stripGlyph() would take away the very mark this looks for.
TEST(SessionsRulesTest, IsIdle_OnlyAsPrefix) {
    EXPECT_TRUE(SessionsRules::isIdle("\u2733 Claude Code"));
    EXPECT_FALSE(SessionsRules::isIdle("Claude Code \u2733"));
    EXPECT_FALSE(SessionsRules::isIdle("\u280B Claude Code"));
    EXPECT_FALSE(SessionsRules::isIdle(""));
}

TEST(SessionsRulesTest, Unread_OnlyFinishedTurnsNotSeenAtThisSince) {
    auto done = makeSession("a", "done", 50);
    EXPECT_FALSE(SessionsRules::unread(done, {{"a", 50}}));
    // A mark from an earlier `since` (49.5 against 50) does not cover the turn that finished
    // later.
    EXPECT_TRUE(SessionsRules::unread(done, {{"a", 49.5}}));
    EXPECT_TRUE(SessionsRules::unread(done, {}));
    // "shell" counts as a finished turn just as "done" does; "working" and "waiting" do not,
    // whatever was seen.
    EXPECT_TRUE(SessionsRules::unread(makeSession("a", "shell", 50), {}));
    EXPECT_FALSE(SessionsRules::unread(makeSession("a", "working", 50), {}));
    EXPECT_FALSE(SessionsRules::unread(makeSession("a", "waiting", 50), {{"a", 1}}));
    auto waiting = makeSession("p", "waiting");
    waiting.detail = "permission";
    // Waiting alone is not enough: the detail must say "permission", and the same session with
    // "question" fails.
    EXPECT_TRUE(SessionsRules::awaitingPermission(waiting));
    waiting.detail = "question";
    EXPECT_FALSE(SessionsRules::awaitingPermission(waiting));
}

TEST(SessionsRulesTest, Tidy_DropsFlagsOfWorkingOrVanishedAndSeenOfVanished) {
    SessionsState s;
    s.flagged = {"working", "done", "gone"};
    s.seen = {{"done", 1}, {"gone", 2}};
    s.order = {"gone", "done"};
    s.knownTitles = {{"gone", "t"}};
    s.incinerated = {"gone"};
    // "working" has a file but loses its flag because of its state; "gone" loses its flag and its
    // seen mark because no file carries its id.
    auto out = SessionsRules::tidy(s, {makeSession("working", "working"), makeSession("done", "done")});
    EXPECT_EQ(out.flagged, (std::set<std::string>{"done"}));
    EXPECT_EQ(out.seen, (std::map<std::string, double>{{"done", 1}}));
    // Every mark stays: none is copied.
    auto same = SessionsRules::tidy(s, {makeSession("working", "done"), makeSession("done", "done")}, {"gone"});
    // An empty optional means "unchanged", not "no marks left", so a caller must then keep the set
    // it has.
    EXPECT_EQ(same.flagged, std::nullopt);
    EXPECT_EQ(same.seen, std::nullopt);
}

TEST(SessionsRulesTest, Order_KeepsPlacesAndAppendsNewcomersByStart) {
    auto b = makeSession("b", "done", 0, 30), c = makeSession("c", "done", 0, 10), d = makeSession("d", "done", 0, 20);
    // "a" is neither among the sessions nor among the ended ids, so it drops out. "b" and the
    // ended "x" keep their places, then c (started 10) and d (20) join at the end.
    EXPECT_EQ(SessionsRules::order({"a", "b", "x"}, {b, c, d}, {"x"}), (Ids{"b", "x", "c", "d"}));
    // Equal start times keep the given order; repeated saved ids stay.
    auto e = makeSession("e", "done", 0, 10);
    EXPECT_EQ(SessionsRules::order({"b", "b"}, {e, b, c}, {}), (Ids{"b", "b", "e", "c"}));
    // A newcomer whose id the saved order already holds is not appended again.
    EXPECT_EQ(SessionsRules::order({"c", "gone"}, {c}, {}), (Ids{"c"}));
}

TEST(SessionsRulesTest, RememberAndSorted) {
    // A new title replaces the old one, but an empty one does not: "b" stays "keep".
    auto known = SessionsRules::remember({{"a", "old"}, {"b", "keep"}}, {{"a", "new"}, {"b", ""}, {"c", "fresh"}});
    EXPECT_EQ(known, (std::map<std::string, std::string>{{"a", "new"}, {"b", "keep"}, {"c", "fresh"}}));

    // The order names "b" twice, yet the session comes out once, at its first place.
    auto sorted = SessionsRules::sorted({makeSession("c"), makeSession("a"), makeSession("b")}, {"b", "a", "b", "c"});
    Ids ids;
    for (const auto& s : sorted) ids.push_back(s.id());
    EXPECT_EQ(ids, (Ids{"b", "a", "c"}));
}

TEST(SessionsRulesTest, ByRestart_EndedNearBootWithActivityBeforeIt) {
    const double B = 1714600000;
    auto ending = [](double ended, std::optional<double> updated) {
        Ending e;
        e.id = "a";
        e.ended = ended;
        e.updated = updated;
        return e;
    };
    // The limit is 60 s before the boot: 60 passes and 61 fails with the same activity time.
    EXPECT_TRUE(SessionsRules::byRestart(ending(B - 60, B - 100), B));
    EXPECT_FALSE(SessionsRules::byRestart(ending(B - 61, B - 100), B));
    // An ending after the boot needs proof of activity strictly before it: B - 1 passes, while B
    // itself or no time at all fails.
    EXPECT_FALSE(SessionsRules::byRestart(ending(B + 5, std::nullopt), B));
    EXPECT_TRUE(SessionsRules::byRestart(ending(B + 5, B - 1), B));
    EXPECT_FALSE(SessionsRules::byRestart(ending(B + 5, B), B));
}

TEST(SessionsRulesTest, Move_BeforeOrAfterTheFirstOccurrenceOfTheTarget) {
    const Ids abc{"a", "b", "c"};
    // The last argument chooses the side of the target: true puts the id after it, false before
    // it.
    EXPECT_EQ(SessionsRules::move(abc, "a", "c", true), (Ids{"b", "c", "a"}));
    EXPECT_EQ(SessionsRules::move(abc, "c", "a", false), (Ids{"c", "a", "b"}));
    // Without a target to stand next to, the moved id goes to the end; an unknown id to move, or a
    // move onto itself, leaves the list as it was.
    EXPECT_EQ(SessionsRules::move(abc, "a", "missing", false), (Ids{"b", "c", "a"}));
    EXPECT_EQ(SessionsRules::move(abc, "missing", "a", false), abc);
    EXPECT_EQ(SessionsRules::move(abc, "b", "b", true), abc);
    // Only the first "a" is taken out, leaving b, a; putting it after "b" gives b, a, a.
    EXPECT_EQ(SessionsRules::move({"a", "b", "a"}, "a", "b", true), (Ids{"b", "a", "a"}));
}

// The sweep's rule, one row per case: inputs, then the verdict.
TEST(SessionsRulesTest, Verdict_Table) {
    // A pid that names no process comes first: the file is kept even with `alive` false. After
    // that a dead process means discard if the session was still starting, otherwise archive. The
    // other verdicts are reached only with a live process.
    const double now = 10000;
    struct Case {
        const char* what;
        const char* state;
        // Wide enough for a number no process can have: 4294967296 would turn into 0 if cut to 32
        // bits, and must be kept instead of judged.
        std::optional<std::int64_t> pid;
        std::optional<bool> starting;
        const char* kind;
        const char* detail;
        double since;
        // A working session under an idle tab settles after more than 10 s of quiet, counted from
        // here. `since` stands in only when this is empty: with `since` 0 and `updated` at now -
        // 10, the session is still kept.
        std::optional<double> updated;
        // An idle tab settles a "shell" turn at once, with no waiting time, unless `shell` says
        // that its background command still runs. `moved` matters only for a permission wait; a
        // question whose transcript moved is kept.
        bool alive, tabIdle, shell, moved;
        Verdict want;
    } cases[] = {
        {"dead", "working", 42, std::nullopt, nullptr, nullptr, now, {}, false, false, false, false, Verdict::archive},
        {"dead starting", "working", 42, true, nullptr, nullptr, now, {}, false, false, false, false, Verdict::discard},
        {"dead not starting", "done", 42, false, nullptr, nullptr, now, {}, false, false, false, false,
         Verdict::archive},
        {"no pid", "working", std::nullopt, true, nullptr, nullptr, now, {}, false, false, false, false, Verdict::keep},
        {"pid 0", "working", 0, true, nullptr, nullptr, now, {}, false, false, false, false, Verdict::keep},
        {"pid out of range", "working", 4294967296LL, true, nullptr, nullptr, now, {}, false, false, false, false,
         Verdict::keep},
        {"stale ambient", "working", 42, std::nullopt, "ambient", nullptr, 0, now - 3601, true, false, false, false,
         Verdict::discard},
        {"ambient at expiry", "working", 42, std::nullopt, "ambient", nullptr, 0, now - 3600, true, false, false,
         false, Verdict::keep},
        {"shell idle no bg", "shell", 42, std::nullopt, nullptr, nullptr, now, {}, true, true, false, false,
         Verdict::settle},
        {"shell idle bg", "shell", 42, std::nullopt, nullptr, nullptr, now, {}, true, true, true, false, Verdict::keep},
        {"shell busy", "shell", 42, std::nullopt, nullptr, nullptr, now, {}, true, false, false, false, Verdict::keep},
        {"working idle 11s", "working", 42, std::nullopt, nullptr, nullptr, 0, now - 11, true, true, false, false,
         Verdict::settle},
        {"working idle 10s", "working", 42, std::nullopt, nullptr, nullptr, 0, now - 10, true, true, false, false,
         Verdict::keep},
        {"working idle since", "working", 42, std::nullopt, nullptr, nullptr, now - 11, {}, true, true, false, false,
         Verdict::settle},
        {"working busy", "working", 42, std::nullopt, nullptr, nullptr, 0, {}, true, false, false, false,
         Verdict::keep},
        {"permission moved", "waiting", 42, std::nullopt, nullptr, "permission", now, {}, true, false, false, true,
         Verdict::answered},
        {"permission still", "waiting", 42, std::nullopt, nullptr, "permission", now, {}, true, true, false, false,
         Verdict::keep},
        {"other wait moved", "waiting", 42, std::nullopt, nullptr, "question", now, {}, true, false, false, true,
         Verdict::keep},
        {"done idle", "done", 42, std::nullopt, nullptr, nullptr, 0, {}, true, true, false, true, Verdict::keep},
    };
    for (const auto& c : cases) {
        auto s = makeSession("s", c.state, c.since);
        s.pid = c.pid;
        s.starting = c.starting;
        // A null kind or detail leaves the field as makeSession() set it; a string must not be
        // built from a null pointer.
        if (c.kind) s.kind = c.kind;
        if (c.detail) s.detail = c.detail;
        s.updated = c.updated;
        EXPECT_EQ(SessionsRules::verdict(s, c.alive, c.tabIdle, c.shell, c.moved, now, true), c.want) << c.what;
    }
}

TEST(SessionsRulesReplacements, SelfAndLoopsAreNoReplacementChainsAre) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // id, the id it replaces ("" none)
        // Pairs read (replaced, replacing), the reverse of the files above: b replacing a is
        // written {"b", "a"} there and {"a", "b"} here.
        std::vector<Replacement> want;
    };
    // Links that form a loop give nothing, but a link leading into one still counts: with a and b
    // replacing each other and d replacing a, only (a, d) is left. Two sessions replacing the same
    // one give two pairs.
    const Case cases[] = {
        {"itself", {{"a", "a"}}, {}},
        {"each other", {{"a", "b"}, {"b", "a"}}, {}},
        {"a loop of three", {{"a", "c"}, {"b", "a"}, {"c", "b"}}, {}},
        {"a chain", {{"a", ""}, {"b", "a"}, {"c", "b"}}, {{"a", "b"}, {"b", "c"}}},
        {"into a loop", {{"a", "b"}, {"b", "a"}, {"d", "a"}}, {{"a", "d"}}},
        {"a file not listed", {{"a", "gone"}}, {}},
        {"two replacing one", {{"a", ""}, {"b", "a"}, {"c", "a"}}, {{"a", "b"}, {"a", "c"}}},
    };
    for (const Case& c : cases) {
        std::vector<Session> files;
        for (const auto& [id, replaces] : c.files) {
            files.push_back(testing::makeSession(id));
            // "No replacement" must stay an unset field here, not an empty id.
            if (!replaces.empty()) files.back().replaces = replaces;
        }
        EXPECT_EQ(SessionsRules::replacements(files), c.want) << c.what;
    }
}

}  // namespace
}  // namespace brindlecove
