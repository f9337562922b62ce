/*
 * Hands window requests over to the Today port: each call passes its own fields to one Today
 * method and returns nothing, so the sender learns no outcome from it. The bodies are noexcept, so
 * an exception that escapes from one ends the program through std::terminate.
 */
#include "Core/WindowTriggers.h"

#include "Core/Today.h"

namespace brindlecove {

void FocusSession::call(Today& today) const noexcept {
    today.focus(session);
}
void FlagSession::call(Today& today) const noexcept {
    today.toggleFlag(session);
}
void RenameSession::call(Today& today) const noexcept {
    // Both arguments are strings, so the compiler does not notice a swap; the same holds for the
    // other calls that pass two texts.
    today.rename(session, to);
}
void ReorderSession::call(Today& today) const noexcept {
    today.reorder(session, next, after);
}
void AddToProject::call(Today& today) const noexcept {
    today.add(session, project);
}
void RemoveFromProject::call(Today& today) const noexcept {
    today.removeFromProject(session);
}
void DropSession::call(Today& today) const noexcept {
    today.drop(session, onto);
}
// The place is for the flow, which pins the new project with a hand-over of its own.
void CreateProject::call(Today& today) const noexcept {
    today.createProject(name, folder);
}
void RenameProject::call(Today& today) const noexcept {
    today.renameProject(from, to);
}
void SetProjectFolder::call(Today& today) const noexcept {
    today.setProjectFolder(project, folder);
}
void PinProject::call(Today& today) const noexcept {
    today.pinProject(name, place, on);
}
void DeleteProject::call(Today& today) const noexcept {
    today.deleteProject(name);
}
void ReorderProject::call(Today& today) const noexcept {
    today.reorderProject(name, before);
}

}  // namespace brindlecove
