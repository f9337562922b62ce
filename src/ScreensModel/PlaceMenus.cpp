// The items that act on a whole place, for a tab's menu and the panel's menu.

#include "Core/WindowTriggers.h"
#include "ScreensModel/Menus.h"

namespace brindlecove::Menus {

Menu placeItems(const MenuContext& c, const PlaceInfo& place) {
    Menu menu;
    const std::size_t n = c.hud.snapshot().rowCount(place.id);
    // The count is taken while the menu is built and serves only the title and this test; the
    // action sends the place's id, not a list of rows.
    if (place.clearsInto && n >= 1) {
        menu.push_back(MenuItem::action("Clear " + place.title + " (" + std::to_string(n) + ")",
                                        [c, id = place.id] { c.hud.deliver(ClearPlace{id}); }));
    }
    // A bar whose button has no confirm text gets no item here.
    if (place.bar && place.bar->button && place.bar->confirm) {
        // The confirm text is copied into the action because `place` is only a reference and may
        // be gone when the item is chosen.
        menu.push_back(MenuItem::action(*place.bar->button + "\u2026",
                                        [c, id = place.id, confirm = *place.bar->confirm] {
                                            if (c.prompts().confirm(confirm.button, confirm.note, "Delete"))
                                                c.hud.deliver(RunPlaceBar{id});
                                        }));
    }
    // Does not depend on the row count, so an empty Bin still has this item.
    if (place.id == PlaceID::bin) {
        menu.push_back(
            MenuItem::action("Show Kept Transcripts\u2026", [c] { c.hud.deliver(ShowKeptTranscripts{}); }));
    }
    return menu;
}

}  // namespace brindlecove::Menus
