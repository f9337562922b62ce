#pragma once

// What the HUD's menus hold, without a toolkit: the session menu, the group
// submenu and new-group item, the group header's menu and "+" controls, the
// new-session and folder menus, and the place items. Each menu is built from
// the snapshot of the moment it opens into a small description; the views only
// draw it and call the chosen item's `choose`, which delivers a trigger
// through the HUD or opens a prompt first. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Snapshot.h"
#include "Kernel/Agent.h"
#include "Kernel/PlaceID.h"
#include "ScreensModel/HUD.h"
#include "ScreensModel/Navigation.h"
#include "ScreensModel/Prompts.h"
#include "ScreensModel/ScreensPorts.h"

namespace brindlecove {

// One entry of a menu.
struct MenuItem {
    enum class Kind { action, heading, separator, submenu };

    Kind kind = Kind::action;
    std::string title;
    std::string subtitle;  // a second, smaller line under the title
    std::string shortcut;  // the key equivalent it is labelled with, e.g. "Ctrl+Alt+Super+S"
    bool checked = false;  // drawn with a check mark before the text
    bool enabled = true;
    std::vector<MenuItem> items;   // a submenu's entries
    std::function<void()> choose;  // an action's effect

    static MenuItem action(std::string title, std::function<void()> choose, bool checked = false);
    // A line that cannot be chosen.
    static MenuItem heading(std::string title);
    static MenuItem separator();
    static MenuItem submenu(std::string title, std::vector<MenuItem> items);
};

using Menu = std::vector<MenuItem>;

// What the menus act on. Copied into every item's action, so the models it
// refers to must outlive the menus (they live for the process).
struct MenuContext {
    HUD& hud;
    Navigation& nav;
    Dialogs& dialogs;
    Scheduler& scheduler;                // ends the eject's slide
    std::string home;                    // the user's home folder, for short folder titles
    std::function<std::string()> newId;  // new session ids; random lower-case UUIDs when unset
    bool terminalTitles = true;          // terminal tab titles arrive here (a terminal can be driven)

    std::string shortPath(const std::string& path) const;
    std::string freshId() const;
    Prompts prompts() const { return Prompts(dialogs, terminalTitles); }
};

// The "+" of a group header: start from a member's folder, or in the group's
// own folder (none: recent folders and the folder panel).
struct PlusFromSession {
    std::string from;
    bool joinsProject = true;
    std::string tip;
    bool operator==(const PlusFromSession&) const = default;
};
struct PlusInFolder {
    std::string project;
    std::optional<std::string> folder;
    std::string tip;
    bool operator==(const PlusInFolder&) const = default;
};
using PlusChoice = std::variant<PlusFromSession, PlusInFolder>;

namespace Menus {

// A live row's menu: eject, mark unread, rename, branch, move to, group.
Menu session(const MenuContext& c, const SessionRecord& r);

// "Eject ⏏": slides the row out, then ejects it.
MenuItem incinerateItem(const MenuContext& c, const std::string& id);
// "Branch", only for an agent that can fork and a row with a working folder.
std::optional<MenuItem> branchItem(const MenuContext& c, const SessionRecord& r);
// "Move to": every place but the Bin, the session's own place checked.
MenuItem moveTo(const MenuContext& c, const std::string& id);
// "Group": every group, the session's own checked; none when there are no groups.
std::optional<MenuItem> projectMenu(const MenuContext& c, const std::string& id);

// "New group…": asks for a name, then creates the group or shows an existing one here.
MenuItem newGroupItem(const MenuContext& c);
// The name prompt of the new-group item, run to its end.
void askNewGroup(const MenuContext& c);
// Whether a group already has a section in the place.
bool groupShows(const ProjectRecord& group, const PlaceID& place, const Snapshot& snapshot);
// Asks for the new group's folder and creates it; nothing when the prompt is cancelled.
void createGroup(const MenuContext& c, const std::string& name, const std::optional<PlaceID>& place);

// One button per startable agent, starting a session in the folder of `from`.
Menu newSessionButtons(const MenuContext& c, const std::string& from, bool joinsProject);

// A group header's menu, for the place of the selected tab.
Menu projectActions(const MenuContext& c, const std::string& name);
// "Eject All (<N>) ⏏" and a separator for a group's rows in the shown place
// (none: the rows without a group); nothing when there are no such rows.
Menu groupEjectItem(const MenuContext& c, const std::optional<std::string>& project);
// The rename dialog of a group, asking before a rename merges two groups.
void renameProject(const MenuContext& c, const std::string& name);
// "Folder: <short folder>", or "Folder" when the group has none.
std::string folderTitle(const MenuContext& c, const std::string& project);
// The items of a group's folder submenu.
Menu projectFolderMenu(const MenuContext& c, const std::string& project);

// The group of exactly that name, or none.
const ProjectRecord* groupNamed(const Snapshot& snapshot, const std::string& name);

// Which "+" a group header shows.
PlusChoice plusFor(const ProjectRecord& project, const Snapshot& snapshot);
// What a "+" offers: the new-session buttons, or the group folder's entries.
Menu plusMenu(const MenuContext& c, const PlusChoice& choice);
// The tooltip of a "+".
const std::string& plusTip(const PlusChoice& choice);
// The menu of a "+" that starts in a group's folder.
Menu newSessionInFolder(const MenuContext& c, const std::string& project,
                        const std::optional<std::string>& folder);
// One agent's folder choices: the recent folders, then "Choose folder…".
Menu folderItems(const MenuContext& c, const std::string& project, Agent agent,
                 const std::vector<std::string>& recent);
// Asks for the new session's name and starts it in the group; without a
// folder the folder panel asks for one first.
void startInProject(const MenuContext& c, const std::string& project, Agent agent,
                    const std::optional<std::string>& folder);

// The items acting on a whole place: clear, its bar's confirmed button, kept transcripts.
Menu placeItems(const MenuContext& c, const PlaceInfo& place);

}  // namespace Menus

}  // namespace brindlecove
