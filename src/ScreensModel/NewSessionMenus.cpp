// Starting new sessions from the headers' "+" controls, and a group's folder menu.

#include "Core/WindowTriggers.h"
#include "ScreensModel/Grouping.h"
#include "ScreensModel/Menus.h"

namespace brindlecove::Menus {

namespace {

const std::string kChooseFolder = "Choose folder\u2026";

// The optional name of a new session of that agent (trimmed, possibly empty);
// none when the alert is cancelled.
std::optional<std::string> askSessionName(const MenuContext& c, Agent agent) {
    const Alert alert{"New " + std::string(agent::name(agent)) + " session",
                      "Name (optional):",
                      {"Start", "Cancel"},
                      Alert::TextField{}};
    const AlertAnswer answer = c.dialogs.run(alert);
    // Button 0 is "Start"; any other answer counts as a cancel.
    if (answer.button != 0) return std::nullopt;
    return PromptRules::trimmed(answer.text);
}

// Where no terminal can be driven a new session cannot start: that is said before anything is
// asked (the engine's own check would only come after the questions).
bool cannotStartHere(const MenuContext& c) {
    // Returning true tells the caller that the user has been told and that it must stop without
    // asking or delivering anything.
    if (c.terminalTitles) return false;
    c.dialogs.run(NoTerminal::alert());
    return true;
}

}  // namespace

Menu newSessionButtons(const MenuContext& c, const std::string& from, bool joinsProject) {
    Menu menu;
    for (Agent a : agent::startable()) {
        // The checks and questions run when the item is chosen, not when the menu is built. The id
        // is also made then, so choosing the same item twice asks for a fresh id each time.
        menu.push_back(MenuItem::action(std::string(agent::name(a)), [c, from, joinsProject, a] {
            if (cannotStartHere(c)) return;
            auto name = askSessionName(c, a);
            // Only a cancelled alert stops here; a name left empty still goes on to start the
            // session.
            if (!name) return;
            c.hud.deliver(NewSessionFrom{from, c.freshId(), a, std::move(name), joinsProject});
        }));
    }
    return menu;
}

// The group's own folder wins. Without one, the first member with a working folder is used, live
// members before ended ones, so an ended member is picked only when no live one has a folder. With
// neither, the folder stays none and the menu has to ask for it.
PlusChoice plusFor(const ProjectRecord& project, const Snapshot& snapshot) {
    const std::string tip = "New session in " + project.name;
    if (project.folder) return PlusInFolder{project.name, project.folder, tip};
    const Snapshot::Members members = snapshot.members(project.name);
    for (const auto* list : {&members.live, &members.ended}) {
        for (const SessionRecord& member : *list) {
            if (member.cwd) return PlusFromSession{member.id, true, tip};
        }
    }
    return PlusInFolder{project.name, std::nullopt, tip};
}

Menu plusMenu(const MenuContext& c, const PlusChoice& choice) {
    if (const auto* from = std::get_if<PlusFromSession>(&choice))
        return newSessionButtons(c, from->from, from->joinsProject);
    // The variant has two alternatives, so `get` cannot throw once the first has been ruled out.
    const auto& in = std::get<PlusInFolder>(choice);
    return newSessionInFolder(c, in.project, in.folder);
}

const std::string& plusTip(const PlusChoice& choice) {
    // The return type is spelled out because a plain lambda would return a copy of the tip. The
    // reference is good only as long as `choice` is.
    return std::visit([](const auto& plus) -> const std::string& { return plus.tip; }, choice);
}

void startInProject(const MenuContext& c, const std::string& project, Agent agent,
                    const std::optional<std::string>& folder) {
    if (cannotStartHere(c)) return;
    // The folder comes before the name, so cancelling the folder panel ends the whole action
    // without a further question. A folder passed in skips the panel.
    std::optional<std::string> where = folder ? folder : c.prompts().folder();
    if (!where) return;
    auto name = askSessionName(c, agent);
    if (!name) return;
    c.hud.deliver(NewSessionInProject{project, *where, c.freshId(), agent, std::move(name)});
}

Menu folderItems(const MenuContext& c, const std::string& project, Agent agent,
                 const std::vector<std::string>& recent) {
    Menu menu;
    for (const std::string& path : recent) {
        // The title is shortened for reading, but the action keeps the full path and starts the
        // session there.
        menu.push_back(MenuItem::action(
            c.shortPath(path), [c, project, agent, path] { startInProject(c, project, agent, path); }));
    }
    // Separates the recent folders from the item below; with no recent folders that item stands
    // alone.
    if (!recent.empty()) menu.push_back(MenuItem::separator());
    menu.push_back(MenuItem::action(
        kChooseFolder, [c, project, agent] { startInProject(c, project, agent, std::nullopt); }));
    return menu;
}

Menu newSessionInFolder(const MenuContext& c, const std::string& project,
                        const std::optional<std::string>& folder) {
    // Read once, so every agent's submenu offers the same folders.
    const std::vector<std::string> recent = Grouping::recentFolders(c.hud.snapshot());
    Menu menu;
    for (Agent a : agent::startable()) {
        std::string title(agent::name(a));
        // A known folder makes each agent a single action. Without one, each agent opens a submenu
        // of folder choices, and the name is asked only after a folder is picked.
        if (folder)
            menu.push_back(MenuItem::action(
                std::move(title), [c, project, a, folder] { startInProject(c, project, a, folder); }));
        else
            menu.push_back(MenuItem::submenu(std::move(title), folderItems(c, project, a, recent)));
    }
    return menu;
}

std::string folderTitle(const MenuContext& c, const std::string& project) {
    const std::optional<std::string> folder = c.hud.snapshot().folderOf(project);
    return folder ? "Folder: " + c.shortPath(*folder) : "Folder";
}

Menu projectFolderMenu(const MenuContext& c, const std::string& project) {
    // The reference is used only while the menu is being built; the actions capture the project
    // and path by value and go through the HUD when chosen.
    const Snapshot& snapshot = c.hud.snapshot();
    const std::optional<std::string> current = snapshot.folderOf(project);
    Menu menu;
    for (const std::string& path : Grouping::recentFolders(snapshot)) {
        // Leaves out the folder already in force. When `current` is none no path equals it, so all
        // the recent folders are listed.
        if (path == current) continue;
        menu.push_back(MenuItem::action(c.shortPath(path), [c, project, path] {
            c.hud.deliver(SetProjectFolder{project, path});
        }));
    }
    menu.push_back(MenuItem::action(kChooseFolder, [c, project] {
        // A cancelled folder panel gives none, and nothing is delivered.
        if (auto path = c.prompts().folder()) c.hud.deliver(SetProjectFolder{project, std::move(path)});
    }));
    // Tests the folder stored in the group's own record rather than `current`, since the action
    // delivers none in its place and is offered only when there is a stored folder to replace.
    if (const ProjectRecord* group = groupNamed(snapshot, project); group && group->folder) {
        menu.push_back(MenuItem::separator());
        menu.push_back(MenuItem::action("Use first session's folder", [c, project] {
            c.hud.deliver(SetProjectFolder{project, std::nullopt});
        }));
    }
    return menu;
}

}  // namespace brindlecove::Menus
