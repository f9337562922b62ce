// The group submenu, the new-group item and a group header's menu.

#include <algorithm>

#include "Core/WindowTriggers.h"
#include "ScreensModel/Grouping.h"
#include "ScreensModel/Menus.h"

namespace brindlecove::Menus {

namespace {

std::string quotedName(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

std::vector<std::string> idsOf(const std::vector<SessionRecord>& rows) {
    std::vector<std::string> ids;
    ids.reserve(rows.size());
    for (const auto& r : rows) ids.push_back(r.id);
    return ids;
}

bool contains(const std::vector<PlaceID>& places, const PlaceID& place) {
    return std::find(places.begin(), places.end(), place) != places.end();
}

// "Remove Group From Desk" / "Hide from <place>": only for a group pinned here
// that shows here for no other reason than the pin.
std::optional<MenuItem> unpinItem(const MenuContext& c, const std::string& name, const PlaceID& place) {
    const Snapshot& snapshot = c.hud.snapshot();
    const ProjectRecord* group = groupNamed(snapshot, name);
    if (!group || !contains(group->places, place)) return std::nullopt;
    // A member row in this place would keep the group visible even without the pin, so removing
    // the pin would hide nothing and the item is left out.
    for (const SessionRecord& row : snapshot.rows(place)) {
        if (std::find(group->sessions.begin(), group->sessions.end(), row.id) != group->sessions.end())
            return std::nullopt;
    }
    std::string title;
    if (place == PlaceID::desk) {
        title = "Remove Group From Desk";
    } else {
        const PlaceInfo* info = snapshot.place(place);
        title = "Hide from " + (info ? info->title : std::string("here"));
    }
    return MenuItem::action(std::move(title), [c, name, place] {
        c.hud.deliver(PinProject{name, place, false});
    });
}

void deleteProject(const MenuContext& c, const std::string& name) {
    if (c.prompts().confirm("Delete " + quotedName(name) + "?",
                            "Its sessions stay where they are; only the grouping goes.", "Delete"))
        c.hud.deliver(DeleteProject{name});
}

}  // namespace

// Matches the exact name, case included. The pointer is borrowed from the snapshot: use it before
// a newer snapshot is shown, and don't store it in a menu action.
const ProjectRecord* groupNamed(const Snapshot& snapshot, const std::string& name) {
    for (const ProjectRecord& group : snapshot.projects()) {
        if (group.name == name) return &group;
    }
    return nullptr;
}

bool groupShows(const ProjectRecord& group, const PlaceID& place, const Snapshot& snapshot) {
    // Asks the rule that picks the list's sections about this one group, so both agree on what
    // "shows" means. A group without members therefore shows everywhere but on the Desk, where it
    // needs a pin.
    return !Grouping::active({group}, idsOf(snapshot.rows(place)), place).empty();
}

void createGroup(const MenuContext& c, const std::string& name, const std::optional<PlaceID>& place) {
    // The folder is where the group's "+" starts new sessions; where no terminal can be driven
    // nothing starts there, so nothing is asked.
    if (!c.terminalTitles) {
        c.hud.deliver(CreateProject{name, std::nullopt, place});
        return;
    }
    const std::vector<std::string> recent = Grouping::recentFolders(c.hud.snapshot());
    auto folder =
        c.prompts().groupFolder(name, recent, [&c](const std::string& p) { return c.shortPath(p); });
    // Without an answer to the folder question the whole creation is dropped, not just the folder.
    if (!folder) return;
    c.hud.deliver(CreateProject{name, std::move(folder), place});
}

void askNewGroup(const MenuContext& c) {
    std::string text;
    // Comes round again only when the name belongs to a group that already shows here; `text` then
    // puts that name back into the field. Every other outcome returns.
    for (;;) {
        const AlertAnswer answer =
            c.dialogs.run(Alert{"New group", "Name:", {"Create", "Cancel"}, Alert::TextField{text}});
        if (answer.button != 0) return;
        const std::string name = PromptRules::trimmed(answer.text);
        if (name.empty()) return;
        // Snapshot and tab are read after the dialog closes, so the name is checked against the
        // groups that exist now, not those from when the menu opened.
        const Snapshot& snapshot = c.hud.snapshot();
        const PlaceID place = c.nav.tab().place;
        const ProjectRecord* existing = snapshot.projectNamed(name);
        if (!existing) {
            // A new group has no members, and the Desk is the one place that hides such groups
            // unless they are pinned. Elsewhere it shows without a pin, so none is set.
            createGroup(c, name,
                        place == PlaceID::desk ? std::optional<PlaceID>(PlaceID::desk) : std::nullopt);
            return;
        }
        // The name exists but has no section here, so the existing group is pinned to this place
        // instead of a second one being made.
        if (!groupShows(*existing, place, snapshot)) {
            c.hud.deliver(PinProject{existing->name, place, true});
            return;
        }
        c.dialogs.run(Alert{quotedName(existing->name) + " is already a group",
                            "It's already here. Pick another name.",
                            {},
                            {}});
        text = name;
    }
}

MenuItem newGroupItem(const MenuContext& c) {
    return MenuItem::action("New group\u2026", [c] { askNewGroup(c); });
}

void renameProject(const MenuContext& c, const std::string& name) {
    const AlertAnswer answer =
        c.dialogs.run(Alert{"Rename group", "Name:", {"Rename", "Cancel"}, Alert::TextField{name}});
    if (answer.button != 0) return;
    const std::string next = PromptRules::trimmed(answer.text);
    if (next.empty()) return;
    // Taking another group's name merges the two, so it is confirmed first. Merge and plain rename
    // then send the same trigger. An unchanged name skips the question.
    if (next != name && groupNamed(c.hud.snapshot(), next)) {
        const bool merge =
            c.prompts().confirm("Merge " + quotedName(name) + " into " + quotedName(next) + "?",
                                "There's already a group called " + quotedName(next) +
                                    ". Its sessions and these become one group.",
                                "Merge");
        if (!merge) return;
    }
    c.hud.deliver(RenameProject{name, next});
}

// Returns either the item with its separator or an empty menu, so callers can append to the result
// without checking. No project means the rows without a group.
Menu groupEjectItem(const MenuContext& c, const std::optional<std::string>& project) {
    const PlaceID place = c.nav.tab().place;
    const std::size_t n = c.hud.snapshot().rows(place, project).size();
    if (n == 0) return {};
    Menu menu;
    menu.push_back(MenuItem::action("Eject All (" + std::to_string(n) + ") \u23CF", [c, project, place] {
        HUD& hud = c.hud;
        // The rows are read again at the click, so the sliding rows match the current list even if
        // the count in the title, taken when the menu was built, has changed. The place stays the
        // one the menu was opened for.
        const std::vector<std::string> ids = idsOf(hud.snapshot().rows(place, project));
        // The trigger names the group and place, not these ids, which serve only the slide. The
        // callback refers to the HUD itself, so the HUD must outlive it.
        c.nav.slideOut(
            ids,
            [&hud, project, place] {
                // Rows already in the Bin have nowhere further to go and are incinerated; rows
                // from any other place move to the Bin.
                if (place == PlaceID::bin)
                    hud.deliver(IncinerateGroup{project, place});
                else
                    hud.deliver(MoveGroup{project, place, PlaceID::bin});
            },
            c.scheduler);
    }));
    menu.push_back(MenuItem::separator());
    return menu;
}

Menu projectActions(const MenuContext& c, const std::string& name) {
    const Snapshot& snapshot = c.hud.snapshot();
    const PlaceID place = c.nav.tab().place;
    Menu menu = groupEjectItem(c, name);
    menu.push_back(newGroupItem(c));
    menu.push_back(MenuItem::action("Rename\u2026", [c, name] { renameProject(c, name); }));
    // On the Desk deletion isn't offered; a group that is there only by its pin gets "Remove Group
    // From Desk" at the end of the menu instead.
    if (place != PlaceID::desk)
        menu.push_back(MenuItem::action("Delete group\u2026", [c, name] { deleteProject(c, name); }));
    menu.push_back(MenuItem::separator());
    Menu places;
    for (const PlaceInfo& info : snapshot.places()) {
        if (info.id == PlaceID::bin) continue;
        // The id is copied into the action, since `info` lasts only for this turn of the loop.
        places.push_back(MenuItem::action(info.title, [c, name, to = info.id] {
            c.hud.deliver(MoveProject{name, to});
        }));
    }
    menu.push_back(MenuItem::submenu("Move to", std::move(places)));
    menu.push_back(MenuItem::submenu(folderTitle(c, name), projectFolderMenu(c, name)));
    if (auto unpin = unpinItem(c, name, place)) menu.push_back(std::move(*unpin));
    return menu;
}

}  // namespace brindlecove::Menus
