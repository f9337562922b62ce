/*
 * Pins down the start state of the navigation and when it announces a change. Plain setters
 * announce on each call, while acknowledging compares with the keys stored for that place and
 * stays silent if they are equal.
 */
#include "ScreensModel/Navigation.h"

#include <gtest/gtest.h>

#include "support/WindowFeatureFakes.h"

namespace brindlecove {
namespace {

TEST(NavigationTest, StartsOnTheDeskWithNothingOpen) {
    Navigation nav;
    EXPECT_EQ(nav.tab(), Navigation::Tab::placeTab(PlaceID::desk));
    EXPECT_FALSE(nav.swiped());
    EXPECT_TRUE(nav.ejecting().empty());
    EXPECT_TRUE(nav.acknowledged().empty());
}

TEST(NavigationTest, DirectAssignments_AlwaysAnnounce) {
    Navigation nav;
    testing::Counter changes(nav.willChange);
    // The desk is already the current tab, yet the assignment counts as a change.
    nav.setTab(Navigation::Tab::placeTab(PlaceID::desk));
    nav.setSwiped(std::string("a"));
    nav.setEjecting({"a"});
    EXPECT_EQ(changes.count, 3);
    EXPECT_EQ(nav.swiped(), "a");
}

TEST(NavigationTest, Acknowledge_AnnouncesOnlyANewSet) {
    Navigation nav;
    testing::Counter changes(nav.willChange);
    nav.acknowledge({"a@10"}, PlaceID::desk);
    nav.acknowledge({"a@10"}, PlaceID::desk);
    EXPECT_EQ(changes.count, 1);
    nav.acknowledge({}, PlaceID::bin);  // a first entry, even an empty one
    nav.acknowledge({}, PlaceID::bin);
    EXPECT_EQ(changes.count, 2);
    // The keys for the desk are replaced by a larger set, so this announces again. The entry for
    // the bin does not affect the comparison.
    nav.acknowledge({"a@10", "b@12"}, PlaceID::desk);
    EXPECT_EQ(changes.count, 3);
    EXPECT_EQ(nav.acknowledged().at(PlaceID::desk), (Navigation::Keys{"a@10", "b@12"}));
}

}  // namespace
}  // namespace brindlecove
