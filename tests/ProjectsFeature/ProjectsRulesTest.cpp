/*
 * Runs the rules that change or query a project list, then checks a project's JSON form and its
 * equality. Lists are written as short text: projectList turns the text into a ProjectList, a rule
 * works on it, and render turns the answer back into text for the comparison. Rules that answer a
 * list or nothing share one table and one test, while projectOf, deleting and grouped get tests of
 * their own because they answer or take something else. Each test builds its own lists, so the
 * tests can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ProjectsFeature/ProjectsRules.h"
#include "support/ProjectsFeatureFakes.h"

namespace brindlecove {
namespace {

using testing::projectList;
using testing::render;
using Answer = std::optional<ProjectList>;

struct RuleCase {
    const char* what;
    // In this notation A[a1,s]@/src/a{bin,desk} is a project named A with sessions a1 and s, the
    // folder /src/a and two pinned places. A semicolon separates projects, and the folder and
    // places are left out when there are none. Order counts throughout, since the rendered text is
    // compared whole.
    const char* before;
    // The lambdas give rules with different parameters one signature. Those for adding and
    // removing wrap the result in Answer, and no case here expects nothing from these two.
    std::function<Answer(const ProjectList&)> rule;
    // Nothing is not the same as unchanged: renaming A to A, or moving A before B when it already
    // stands there, still answers the list, while moving A before itself or pinning a pinned place
    // does not.
    const char* after;  // nullptr: the rule answers nothing
};

const std::string kCafe = "Caf\u00E9";      // precomposed
// Both spellings are canonically equivalent in Unicode but differ as bytes: in UTF-8 the last
// letter is C3 A9 above and 65 CC 81 here. A plain string comparison would tell them apart, so
// tests using the pair fail if a rule compares bytes.
const std::string kCafeNfd = "Cafe\u0301";  // e + combining acute

// The merge cases fix what wins when a rename hits a taken name. Renaming A{drawer,bin} with a1
// onto B{desk,bin} with b1 keeps A's entry and drops B's: sessions become a1,b1, the folder stays
// /a, and the places become drawer,bin,desk, as bin is not repeated. With B earlier in the list,
// dropping it moves the merged entry up one place; with B later, the entry stays where A was.
const RuleCase kCases[] = {
    {"adding to a new name appends that project, the old one stays empty", "A[a1,s]",
     [](const ProjectList& l) { return Answer(ProjectsRules::adding("s", "B", l)); }, "A[a1]; B[s]"},
    {"adding to its own project moves it to the end", "A[s,a1]",
     [](const ProjectList& l) { return Answer(ProjectsRules::adding("s", "A", l)); }, "A[a1,s]"},
    {"adding takes every occurrence out first", "A[s,a1,s]; B[b1]",
     [](const ProjectList& l) { return Answer(ProjectsRules::adding("s", "B", l)); }, "A[a1]; B[b1,s]"},
    {"removing keeps empty projects", "A[s]; B[b1]",
     [](const ProjectList& l) { return Answer(ProjectsRules::removing("s", l)); }, "A[]; B[b1]"},
    {"creating appends an empty project with its folder", "A[a1]",
     [](const ProjectList& l) { return ProjectsRules::creating("B", "/src/b", l); }, "A[a1]; B[]@/src/b"},
    {"creating a name differing in case makes a second project", "A[a1]",
     [](const ProjectList& l) { return ProjectsRules::creating("a", std::nullopt, l); }, "A[a1]; a[]"},
    {"creating a taken name answers nothing", "A[a1]",
     [](const ProjectList& l) { return ProjectsRules::creating("A", std::nullopt, l); }, nullptr},
    {"creating a canonically equal name answers nothing", "Caf\u00E9[]",
     [](const ProjectList& l) { return ProjectsRules::creating(kCafeNfd, std::nullopt, l); }, nullptr},
    {"renaming onto an earlier project merges into the renamed one",
     "X[x]; B[b1]@/b{desk,bin}; A[a1]@/a{drawer,bin}",
     [](const ProjectList& l) { return ProjectsRules::renaming("A", "B", l); },
     "X[x]; B[a1,b1]@/a{drawer,bin,desk}"},
    {"renaming onto a later project keeps the renamed one's place", "A[a1]; C[c1]; B[b1]{desk}",
     [](const ProjectList& l) { return ProjectsRules::renaming("A", "B", l); }, "B[a1,b1]{desk}; C[c1]"},
    {"renaming onto a free name", "A[a1]@/a; C[]",
     [](const ProjectList& l) { return ProjectsRules::renaming("A", "B", l); }, "B[a1]@/a; C[]"},
    {"renaming to the same name answers the list", "A[a1]",
     [](const ProjectList& l) { return ProjectsRules::renaming("A", "A", l); }, "A[a1]"},
    {"renaming a missing project answers nothing", "A[a1]",
     [](const ProjectList& l) { return ProjectsRules::renaming("Z", "A", l); }, nullptr},
    {"setting a folder", "A[]",
     [](const ProjectList& l) { return ProjectsRules::settingFolder("A", "/src/a", l); }, "A[]@/src/a"},
    {"clearing a folder", "A[]@/src/a",
     [](const ProjectList& l) { return ProjectsRules::settingFolder("A", std::nullopt, l); }, "A[]"},
    {"setting the same folder answers nothing", "A[]@/src/a",
     [](const ProjectList& l) { return ProjectsRules::settingFolder("A", "/src/a", l); }, nullptr},
    {"clearing no folder answers nothing", "A[]",
     [](const ProjectList& l) { return ProjectsRules::settingFolder("A", std::nullopt, l); }, nullptr},
    {"folder of a missing project answers nothing", "A[]",
     [](const ProjectList& l) { return ProjectsRules::settingFolder("B", "/x", l); }, nullptr},
    {"pinning appends the place", "A[]{bin}",
     [](const ProjectList& l) { return ProjectsRules::pinning("A", PlaceID::desk, true, l); },
     "A[]{bin,desk}"},
    {"pinning a pinned place answers nothing", "A[]{desk}",
     [](const ProjectList& l) { return ProjectsRules::pinning("A", PlaceID::desk, true, l); }, nullptr},
    {"unpinning removes every occurrence", "A[]{desk,bin,desk}",
     [](const ProjectList& l) { return ProjectsRules::pinning("A", PlaceID::desk, false, l); }, "A[]{bin}"},
    {"unpinning a place not pinned answers nothing", "A[]{bin}",
     [](const ProjectList& l) { return ProjectsRules::pinning("A", PlaceID::desk, false, l); }, nullptr},
    {"moving before another", "A[]; B[]; C[]",
     [](const ProjectList& l) { return ProjectsRules::moving("C", "A", l); }, "C[]; A[]; B[]"},
    {"moving before a missing project puts it last", "A[]; B[]; C[]",
     [](const ProjectList& l) { return ProjectsRules::moving("A", "Z", l); }, "B[]; C[]; A[]"},
    {"a move that changes nothing still answers", "A[]; B[]",
     [](const ProjectList& l) { return ProjectsRules::moving("A", "B", l); }, "A[]; B[]"},
    {"moving before itself answers nothing", "A[]; B[]",
     [](const ProjectList& l) { return ProjectsRules::moving("A", "A", l); }, nullptr},
    {"moving a missing project answers nothing", "A[]; B[]",
     [](const ProjectList& l) { return ProjectsRules::moving("Z", "A", l); }, nullptr},
    {"the first of two equal names is the one found", "A[a1]; A[a2]",
     [](const ProjectList& l) { return Answer(ProjectsRules::adding("s", "A", l)); }, "A[a1,s]; A[a2]"},
};

TEST(ProjectsRules, EveryOperation_AnswersTheListTheRulesGive) {
    for (const auto& c : kCases) {
        Answer got = c.rule(projectList(c.before));
        // The null check has to come first, because a null after cannot be compared with rendered
        // text.
        if (c.after == nullptr) {
            EXPECT_EQ(got, std::nullopt) << c.what << ": got " << (got ? render(*got) : "");
        } else {
            // Stops the whole test before an empty answer is dereferenced below, so the cases
            // after it do not run. A wrong list only fails its own case.
            ASSERT_TRUE(got) << c.what;
            EXPECT_EQ(render(*got), c.after) << c.what;
        }
    }
}

TEST(ProjectsRules, ProjectOf_FirstHolderAndCanonicalIds) {
    // Session s sits in both B and C, and the holder that comes first in the list is the answer.
    auto list = projectList("A[a1]; B[s,b1]; C[s]");
    EXPECT_EQ(ProjectsRules::projectOf("s", list), "B");
    EXPECT_EQ(ProjectsRules::projectOf("none", list), std::nullopt);
    auto unicode = projectList("P[" + kCafe + "]");
    EXPECT_EQ(ProjectsRules::projectOf(kCafeNfd, unicode), "P");
    // Only canonical forms are folded together; a lower-case c makes this another id.
    EXPECT_EQ(ProjectsRules::projectOf("caf\u00E9", unicode), std::nullopt);
}

TEST(ProjectsRules, RenamingOntoACanonicallyEqualName_IsARenameInPlace) {
    // The old name finds the project through its other spelling, and the new name finds that same
    // project. It must not count as a second project to merge with, which would double a1 or drop
    // the entry.
    auto got = ProjectsRules::renaming(kCafeNfd, kCafe, projectList(kCafe + "[a1]; B[]"));
    ASSERT_TRUE(got);
    EXPECT_EQ(render(*got), kCafe + "[a1]; B[]");
}

TEST(ProjectsRules, Deleting_ReleasesTheMembers) {
    // Two projects are named B. Only the first goes, so b1 and b2 are released in their order and
    // b3 stays in the second one.
    auto got = ProjectsRules::deleting("B", projectList("A[a1]; B[b1,b2]; B[b3]"));
    ASSERT_TRUE(got);
    EXPECT_EQ(render(got->projects), "A[a1]; B[b3]");
    EXPECT_EQ(got->released, (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(ProjectsRules::deleting("Z", projectList("A[]")), std::nullopt);
}

TEST(ProjectsRules, Grouped_ShowsEmptyProjectsAndThoseWithAMemberPresent) {
    auto list = projectList("A[a1,a2]; B[b1]; E[]");
    // One present member is enough to show a project with its full list: a2 brings A back with a1
    // still in it. B has members but none present, so it is hidden, while E shows because it is
    // empty.
    EXPECT_EQ(render(ProjectsRules::grouped(list, {"a2"}, false)), "A[a1,a2]; E[]");
    EXPECT_EQ(render(ProjectsRules::grouped(list, {}, false)), "E[]");
    // The last argument turns the filter off, so B shows even though nothing is present.
    EXPECT_EQ(render(ProjectsRules::grouped(list, {}, true)), "A[a1,a2]; B[b1]; E[]");
    EXPECT_EQ(ProjectsRules::grouped(projectList("A[a1]; B[b1]"), {"x"}, false), ProjectList{});
}

TEST(ProjectsRules, Grouped_MatchesMembersAsUnicodeTextByteForByteWhenBroken) {
    struct Case {
        const char* what;
        std::string projects;
        // A std::set of strings orders by bytes, so both spellings of one id can sit in it as two
        // entries. Matching across spellings therefore has to come from the rule and not from a
        // plain lookup in this set.
        std::set<std::string> present;
        bool dragging;
        std::string shown;
    };
    // Valid text is matched by canonical equivalence, so the marks U+0301 and U+0323 after an a
    // are one id in either order, but the fi ligature is only a compatibility form and stays apart
    // from "file". Text that is not valid UTF-8 is matched byte for byte. Decoding it with a
    // substitute character would make \xFF equal to U+FFFD, and skipping bad bytes would make \xFF
    // plus a valid id equal to that id; cases below rule out both.
    const Case cases[] = {
        {"a precomposed member, its decomposed form present",
         "P[" + kCafe + "]; Q[q]",
         {kCafeNfd},
         false,
         "P[" + kCafe + "]"},
        {"a decomposed member, its precomposed form present",
         "P[" + kCafeNfd + "]; Q[q]",
         {kCafe},
         false,
         "P[" + kCafeNfd + "]"},
        {"the Kelvin sign is canonically K", "P[\u212A]; Q[k]", {"K"}, false, "P[\u212A]"},
        {"the ohm sign is canonically omega", "P[\u03A9]", {"\u2126"}, false, "P[\u03A9]"},
        {"letter case still tells ids apart", "P[caf\u00E9]", {kCafe, kCafeNfd}, false, ""},
        {"a compatibility form is another id", "P[\uFB01le]", {"file"}, false, ""},
        {"two marks in either order are one id",
         "P[a\u0301\u0323]",
         {"a\u0323\u0301"},
         false,
         "P[a\u0301\u0323]"},
        {"broken bytes match only the same bytes",
         "P[s\xFF]; Q[s\xFE]; R[\xC3]",
         {"s\xFF"},
         false,
         "P[s\xFF]"},
        {"broken bytes are not the replacement character",
         "P[\xFF]; Q[\uFFFD]",
         {"\uFFFD"},
         false,
         "Q[\uFFFD]"},
        {"a broken id that starts with a broken byte is not the shorter one",
         "P[\xC3]; Q[\xFF\xC3]",
         {"\xFF\xFF\xC3", "\xFF\xC3"},
         false,
         "Q[\xFF\xC3]"},
        {"a broken id is no valid one that shares its tail", "P[\xFF" + kCafe + "]", {kCafe}, false, ""},
        {"an id repeated in a project shows it once", "P[s,s]; Q[x,x]", {"s"}, false, "P[s,s]"},
        {"an id in two projects shows both", "P[s]; Q[q]; R[t,s]", {"s"}, false, "P[s]; R[t,s]"},
        {"both forms present count as one", "P[" + kCafe + "]", {kCafe, kCafeNfd}, false, "P[" + kCafe + "]"},
        {"two projects of one name each stand alone", "A[a1]; A[a2]; A[]", {"a2"}, false, "A[a2]; A[]"},
        {"the list order is kept",
         "C[c]; A[a,x]; E[]; B[b]",
         {"b", "a", "c"},
         false,
         "C[c]; A[a,x]; E[]; B[b]"},
        {"the empty id is an id", "P[]; Q[,q]", {""}, false, "P[]; Q[,q]"},
        {"while dragging everything shows, broken or not", "P[\xFF]; Q[q]", {}, true, "P[\xFF]; Q[q]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render(ProjectsRules::grouped(projectList(c.projects), c.present, c.dragging)), c.shown)
            << c.what;
    }
}

TEST(Project, Json_FolderLeftOutPlacesAlwaysWritten) {
    Project p{"app", {"s1", "s2"}, std::nullopt, {}};
    // The whole text is compared, so this also fixes the key order, which is alphabetical. A
    // missing folder leaves its key out, while an empty places list is still written as [].
    EXPECT_EQ(dumpJson(p.toJson()), R"({"name":"app","places":[],"sessions":["s1","s2"]})");
    p.folder = "/Users/dana/src/app";
    p.places = {PlaceID::desk};
    EXPECT_EQ(dumpJson(p.toJson()),
              R"({"folder":"/Users/dana/src/app","name":"app","places":["desk"],"sessions":["s1","s2"]})");
    // Reading back what was written must give an equal project, with folder and places both set at
    // this point.
    EXPECT_EQ(Project::fromJson(p.toJson()).value(), p);
}

TEST(Project, Json_ReadingRules) {
    struct Case {
        const char* text;
        bool reads;
        const char* as;
    };
    // Name and sessions are required, and a null sessions is refused like a missing one. Folder
    // and places may be missing or null, and unknown keys are ignored. A value of the wrong type
    // refuses the whole project, even in an optional key or a single element of sessions.
    const Case cases[] = {
        {R"({"name":"A","sessions":["s"]})", true, "A[s]"},
        {R"({"name":"A","sessions":[],"places":null,"folder":null,"other":1})", true, "A[]"},
        {R"({"name":"A","sessions":[],"places":["drawer"],"folder":"/f"})", true, "A[]@/f{drawer}"},
        {R"({"name":"A"})", false, ""},
        {R"({"sessions":[]})", false, ""},
        {R"({"name":"A","sessions":null})", false, ""},
        {R"({"name":"A","sessions":[1]})", false, ""},
        {R"({"name":"A","sessions":[],"places":"desk"})", false, ""},
        {R"({"name":"A","sessions":[],"folder":7})", false, ""},
    };
    for (const auto& c : cases) {
        auto j = parseJson(c.text);
        // The text must parse as JSON first, so a refusal below comes from fromJson and not from a
        // typo in the case.
        ASSERT_TRUE(j) << c.text;
        auto p = Project::fromJson(*j);
        ASSERT_EQ(static_cast<bool>(p), c.reads) << c.text;
        if (p) {
            EXPECT_EQ(render({*p}), c.as) << c.text;
        }
    }
    // A list is a plain JSON array and keeps its order: B stays ahead of A, with no sorting by
    // name.
    auto list =
        decodeJson<ProjectList>(Json::parse(R"([{"name":"B","sessions":[]},{"name":"A","sessions":[]}])"));
    ASSERT_TRUE(list);
    EXPECT_EQ(render(*list), "B[]; A[]");
}

TEST(Project, Equality_CanonicalButCaseSensitive) {
    // Name, sessions, folder and places are all given in the other spelling, so each of the four
    // has to be compared canonically for this to hold.
    EXPECT_EQ((Project{kCafe, {kCafe}, kCafe, {PlaceID(kCafe)}}),
              (Project{kCafeNfd, {kCafeNfd}, kCafeNfd, {PlaceID(kCafeNfd)}}));
    EXPECT_NE((Project{"A", {}, std::nullopt, {}}), (Project{"a", {}, std::nullopt, {}}));
    EXPECT_NE((Project{"A", {}, std::nullopt, {}}), (Project{"A", {}, "", {}}));
    EXPECT_NE((Project{"A", {"s"}, std::nullopt, {}}), (Project{"A", {"s", "t"}, std::nullopt, {}}));
}

}  // namespace
}  // namespace brindlecove
