/*
 * Declares the window's requests as value records. Each carries a trace name, a source, its data
 * and a static fields() that pairs every member with its name, so generic code can walk a record
 * without knowing its type. Those with a call pass their data to the Today port given to them; the
 * others are data alone, for the receiver to act on. The trace names and field names are strings
 * typed by hand, so renaming a type or a member means changing them too.
 */
#pragma once

// The requests the HUD sends when the developer acts on it. All come from the window.
//
// Equality compares every field; texts compare as Unicode text (canonically equivalent
// texts are equal), place ids and agents by value, lists element by element in order, and
// an absent optional equals only an absent one.
//
// Thirteen of them are handed over: `call(today)` makes their one call on the Today port
// with their own fields (see Core/Today.h, `HandOver`).

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Core/CatalogueRecord.h"
#include "Core/Subsystem.h"
#include "Kernel/Agent.h"
#include "Kernel/PlaceID.h"

namespace brindlecove {

// A forward declaration is enough because call takes Today by reference; the bodies in the source
// file need the full class.
class Today;

// Single sessions

struct FocusSession {
    static constexpr std::string_view kTraceName = "FocusSession";
    using Source = From::Window;
    std::string session;
    // Static because it deals in pointers to members, not values: it needs no instance, and a
    // caller applies each pointer to the record at hand.
    static constexpr auto fields() { return std::tuple{field("session", &FocusSession::session)}; }
    void call(Today& today) const noexcept;
    BC_TEXT_RECORD(FocusSession)
};

// Carries no wanted state: call goes to toggleFlag with the session alone, so a sender cannot ask
// for on or off as it can with PinProject.
struct FlagSession {
    static constexpr std::string_view kTraceName = "FlagSession";
    using Source = From::Window;
    std::string session;
    static constexpr auto fields() { return std::tuple{field("session", &FlagSession::session)}; }
    void call(Today& today) const noexcept;
    BC_TEXT_RECORD(FlagSession)
};

struct RenameSession {
    static constexpr std::string_view kTraceName = "RenameSession";
    using Source = From::Window;
    std::string session;
    // A plain string, so an empty name can be sent; call passes it on as it is.
    std::string to;
    static constexpr auto fields() {
        return std::tuple{field("session", &RenameSession::session), field("to", &RenameSession::to)};
    }
    void call(Today& today) const noexcept;
    BC_TEXT_RECORD(RenameSession)
};

struct ReorderSession {
    static constexpr std::string_view kTraceName = "ReorderSession";
    using Source = From::Window;
    std::string session;
    std::string next;
    // Goes to Today together with next; a sender that leaves it unset sends false.
    bool after = false;
    static constexpr auto fields() {
        return std::tuple{field("session", &ReorderSession::session), field("next", &ReorderSession::next),
                          field("after", &ReorderSession::after)};
    }
    void call(Today& today) const noexcept;
    BC_TEXT_RECORD(ReorderSession)
};

// Has no call, so this is data alone: whoever receives it reads session and to and acts on them.
struct MoveSession {
    static constexpr std::string_view kTraceName = "MoveSession";
    using Source = From::Window;
    std::string session;
    PlaceID to;
    static constexpr auto fields() {
        return std::tuple{field("session", &MoveSession::session), field("to", &MoveSession::to)};
    }
    BC_TEXT_RECORD(MoveSession)
};

struct EndSession {
    static constexpr std::string_view kTraceName = "EndSession";
    using Source = From::Window;
    std::string session;
    static constexpr auto fields() { return std::tuple{field("session", &EndSession::session)}; }
    BC_TEXT_RECORD(EndSession)
};

// Has the same single field as EndSession, so the type alone tells the two apart; code that
// reduces requests to their fields must keep the trace name beside them.
struct IncinerateSession {
    static constexpr std::string_view kTraceName = "IncinerateSession";
    using Source = From::Window;
    std::string session;
    static constexpr auto fields() { return std::tuple{field("session", &IncinerateSession::session)}; }
    BC_TEXT_RECORD(IncinerateSession)
};

// Carries the agent, folder, place and project beside the session, so the receiver can take them
// from the request itself.
struct RestoreIncinerated {
    static constexpr std::string_view kTraceName = "RestoreIncinerated";
    using Source = From::Window;
    std::string session;
    Agent agent = Agent::claude;
    // Absent and empty are different values: a request without a cwd does not equal one whose cwd
    // is an empty string. The same goes for project below.
    std::optional<std::string> cwd;
    PlaceID place;
    std::optional<std::string> project;
    // Stays false unless the sender sets it, so a restore of a live session has to say so.
    bool wasLive = false;
    static constexpr auto fields() {
        return std::tuple{
            field("session", &RestoreIncinerated::session), field("agent", &RestoreIncinerated::agent),
            field("cwd", &RestoreIncinerated::cwd),         field("place", &RestoreIncinerated::place),
            field("project", &RestoreIncinerated::project), field("wasLive", &RestoreIncinerated::wasLive)};
    }
    BC_TEXT_RECORD(RestoreIncinerated)
};

struct ReopenSessions {
    static constexpr std::string_view kTraceName = "ReopenSessions";
    using Source = From::Window;
    // Order and repeats count in equality: a, b does not equal b, a, and a, a does not equal a.
    // The list may also be empty.
    std::vector<std::string> sessions;
    static constexpr auto fields() { return std::tuple{field("sessions", &ReopenSessions::sessions)}; }
    BC_TEXT_RECORD(ReopenSessions)
};

// Shaped like ReopenSessions but a type of its own, so a handler for one is not picked for the
// other.
struct ReopenClosed {
    static constexpr std::string_view kTraceName = "ReopenClosed";
    using Source = From::Window;
    std::vector<std::string> sessions;
    static constexpr auto fields() { return std::tuple{field("sessions", &ReopenClosed::sessions)}; }
    BC_TEXT_RECORD(ReopenClosed)
};

// Starting sessions

struct NewSessionFrom {
    static constexpr std::string_view kTraceName = "NewSessionFrom";
    using Source = From::Window;
    std::string session;
    // A second text beside session; both are strings, so the compiler does not notice when they
    // are swapped.
    std::string id;
    // A sender that leaves this alone asks for Agent::claude; another agent has to be set.
    Agent agent = Agent::claude;
    std::optional<std::string> name;
    // Starts true, while the other flags in this header start false: staying out of the project
    // has to be asked for.
    bool joinsProject = true;
    static constexpr auto fields() {
        return std::tuple{field("session", &NewSessionFrom::session), field("id", &NewSessionFrom::id),
                          field("agent", &NewSessionFrom::agent), field("name", &NewSessionFrom::name),
                          field("joinsProject", &NewSessionFrom::joinsProject)};
    }
    BC_TEXT_RECORD(NewSessionFrom)
};

struct NewSessionInProject {
    static constexpr std::string_view kTraceName = "NewSessionInProject";
    using Source = From::Window;
    std::string project;
    // A plain string, where CreateProject and SetProjectFolder hold an optional one, so this
    // request cannot leave the folder absent.
    std::string folder;
    std::string id;
    Agent agent = Agent::claude;
    std::optional<std::string> name;
    static constexpr auto fields() {
        return std::tuple{field("project", &NewSessionInProject::project),
                          field("folder", &NewSessionInProject::folder),
                          field("id", &NewSessionInProject::id), field("agent", &NewSessionInProject::agent),
                          field("name", &NewSessionInProject::name)};
    }
    BC_TEXT_RECORD(NewSessionInProject)
};

// Has no agent field, unlike the two requests above, so the sender cannot choose one here.
struct BranchSession {
    static constexpr std::string_view kTraceName = "BranchSession";
    using Source = From::Window;
    std::string session;
    std::string id;
    static constexpr auto fields() {
        return std::tuple{field("session", &BranchSession::session), field("id", &BranchSession::id)};
    }
    BC_TEXT_RECORD(BranchSession)
};

// Places and groups of rows

struct ClearPlace {
    static constexpr std::string_view kTraceName = "ClearPlace";
    using Source = From::Window;
    PlaceID place;
    static constexpr auto fields() { return std::tuple{field("place", &ClearPlace::place)}; }
    BC_TEXT_RECORD(ClearPlace)
};

struct RunPlaceBar {
    static constexpr std::string_view kTraceName = "RunPlaceBar";
    using Source = From::Window;
    PlaceID place;
    static constexpr auto fields() { return std::tuple{field("place", &RunPlaceBar::place)}; }
    BC_TEXT_RECORD(RunPlaceBar)
};

struct MoveGroup {
    static constexpr std::string_view kTraceName = "MoveGroup";
    using Source = From::Window;
    // Absent is a value of its own and does not equal an empty name, so a receiver must test the
    // optional before reading it.
    std::optional<std::string> project;
    PlaceID place;
    // Has the same type as place, so a swap of the two compiles; fields() lists place first.
    PlaceID to;
    static constexpr auto fields() {
        return std::tuple{field("project", &MoveGroup::project), field("place", &MoveGroup::place),
                          field("to", &MoveGroup::to)};
    }
    BC_TEXT_RECORD(MoveGroup)
};

// Project and place identify the group together: requests for one project in two places are not
// equal.
struct IncinerateGroup {
    static constexpr std::string_view kTraceName = "IncinerateGroup";
    using Source = From::Window;
    std::optional<std::string> project;
    PlaceID place;
    static constexpr auto fields() {
        return std::tuple{field("project", &IncinerateGroup::project),
                          field("place", &IncinerateGroup::place)};
    }
    BC_TEXT_RECORD(IncinerateGroup)
};

// Unlike MoveGroup, this has no place field and its project cannot be absent.
struct MoveProject {
    static constexpr std::string_view kTraceName = "MoveProject";
    using Source = From::Window;
    std::string project;
    PlaceID to;
    static constexpr auto fields() {
        return std::tuple{field("project", &MoveProject::project), field("to", &MoveProject::to)};
    }
    BC_TEXT_RECORD(MoveProject)
};

// Groups (projects)

struct AddToProject {
    static constexpr std::string_view kTraceName = "AddToProject";
    using Source = From::Window;
    std::string session;
    std::string project;
    static constexpr auto fields() {
        return std::tuple{field("session", &AddToProject::session), field("project", &AddToProject::project)};
    }
    void call(Today& today) const noexcept;
    BC_TEXT_RECORD(AddToProject)
};

// Carries no project, so the sender does not say which one the session leaves; Today gets the
// session alone.
struct RemoveFromProject {
    static constexpr std::string_view kTraceName = "RemoveFromProject";
    using Source = From::Window;
    std::string session;
    static constexpr auto fields() { return std::tuple{field("session", &RemoveFromProject::session)}; }
    void call(Today& today) const noexcept;
    BC_TEXT_RECORD(RemoveFromProject)
};

struct DropSession {
    static constexpr std::string_view kTraceName = "DropSession";
    using Source = From::Window;
    std::string session;
    // Direction counts: a dropped onto b does not equal b dropped onto a, and call keeps that
    // order.
    std::string onto;
    static constexpr auto fields() {
        return std::tuple{field("session", &DropSession::session), field("onto", &DropSession::onto)};
    }
    void call(Today& today) const noexcept;
    BC_TEXT_RECORD(DropSession)
};

struct CreateProject {
    static constexpr std::string_view kTraceName = "CreateProject";
    using Source = From::Window;
    std::string name;
    std::optional<std::string> folder;
    // Not passed on by call, so two requests that differ in place alone are unequal yet make the
    // same call on Today. Code that needs the place has to read it from the request.
    std::optional<PlaceID> place;
    static constexpr auto fields() {
        return std::tuple{field("name", &CreateProject::name), field("folder", &CreateProject::folder),
                          field("place", &CreateProject::place)};
    }
    void call(Today& today) const noexcept;
    BC_TEXT_RECORD(CreateProject)
};

struct RenameProject {
    static constexpr std::string_view kTraceName = "RenameProject";
    using Source = From::Window;
    std::string from;
    // Nothing here keeps from and to different; call passes both on as they are.
    std::string to;
    static constexpr auto fields() {
        return std::tuple{field("from", &RenameProject::from), field("to", &RenameProject::to)};
    }
    void call(Today& today) const noexcept;
    BC_TEXT_RECORD(RenameProject)
};

struct SetProjectFolder {
    static constexpr std::string_view kTraceName = "SetProjectFolder";
    using Source = From::Window;
    std::string project;
    // An absent folder reaches Today as an absent optional, distinct from an empty path.
    std::optional<std::string> folder;
    static constexpr auto fields() {
        return std::tuple{field("project", &SetProjectFolder::project),
                          field("folder", &SetProjectFolder::folder)};
    }
    void call(Today& today) const noexcept;
    BC_TEXT_RECORD(SetProjectFolder)
};

struct PinProject {
    static constexpr std::string_view kTraceName = "PinProject";
    using Source = From::Window;
    std::string name;
    PlaceID place;
    // The wanted state travels in the request. It starts false, so a sender that means on has to
    // set it.
    bool on = false;
    static constexpr auto fields() {
        return std::tuple{field("name", &PinProject::name), field("place", &PinProject::place),
                          field("on", &PinProject::on)};
    }
    void call(Today& today) const noexcept;
    BC_TEXT_RECORD(PinProject)
};

struct DeleteProject {
    static constexpr std::string_view kTraceName = "DeleteProject";
    using Source = From::Window;
    std::string name;
    static constexpr auto fields() { return std::tuple{field("name", &DeleteProject::name)}; }
    void call(Today& today) const noexcept;
    BC_TEXT_RECORD(DeleteProject)
};

struct ReorderProject {
    static constexpr std::string_view kTraceName = "ReorderProject";
    using Source = From::Window;
    std::string name;
    // Plain text and not an optional, with no after flag as in ReorderSession, so the request
    // cannot leave the neighbour absent.
    std::string before;
    static constexpr auto fields() {
        return std::tuple{field("name", &ReorderProject::name), field("before", &ReorderProject::before)};
    }
    void call(Today& today) const noexcept;
    BC_TEXT_RECORD(ReorderProject)
};

// Tools

struct OpenSessionLog {
    static constexpr std::string_view kTraceName = "OpenSessionLog";
    using Source = From::Window;
    // The empty tuple keeps the shape of the other records, so code that walks fields() simply
    // finds no elements. With nothing to compare, any two of these are equal.
    static constexpr auto fields() { return std::tuple<>{}; }
    BC_TEXT_RECORD(OpenSessionLog)
};

struct ShowKeptTranscripts {
    static constexpr std::string_view kTraceName = "ShowKeptTranscripts";
    using Source = From::Window;
    static constexpr auto fields() { return std::tuple<>{}; }
    BC_TEXT_RECORD(ShowKeptTranscripts)
};
}  // namespace brindlecove
