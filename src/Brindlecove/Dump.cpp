/*
 * Writes the app's state as one JSON document: closed sessions, file names, projects with their
 * members, and the running sessions grouped by project. `run` sends a start Look, waits for
 * pending disk syncs and then calls `write`, which streams each value straight out. Nothing is
 * sorted afterwards, so the order of the calls is the order of the keys.
 */
#include "Brindlecove/Dump.h"

#include <algorithm>
#include <set>

#include "Core/RuntimePort.h"
#include "Kernel/DiskSync.h"
#include "ProjectsFeature/ProjectsRules.h"

namespace brindlecove {

namespace {

void session(JsonStream& out, const Session& s) {
    out.object();
    // The order is kept by hand: flagged, id, state, title, unread. A new key has to be put in at
    // its sorted place.
    out.key("flagged").boolean(s.flagged).key("id").text(s.session_id).key("state").text(s.state);
    out.key("title").text(s.title).key("unread").boolean(s.unread);
    out.end();
}

void textOrNull(JsonStream& out, const std::optional<std::string>& v) {
    if (v) out.text(*v);
    else out.null();
}

bool holds(const Project& project, const std::string& id) {
    return std::find(project.sessions.begin(), project.sessions.end(), id) != project.sessions.end();
}

void names(JsonStream& out, const std::vector<std::string>& list) {
    out.array();
    for (const std::string& name : list) out.text(name);
    out.end();
}

}  // namespace

// The keys of each object in byte order, as a JSON object of the document would keep them.
void Dump::write(Wiring& app, JsonStream& out) {
    const auto& live = app.sessions->sessions();
    const auto& projects = app.projects->projects();

    out.object();
    out.key("closed").array();
    for (const Ended& e : Closed::records(app.closed->visible())) {
        out.object().key("id").text(e.session_id).key("project");
        textOrNull(out, app.projects->projectOf(e.session_id));
        out.key("saved").boolean(e.saved).key("title").text(e.title).end();
    }
    out.end();

    // The names as the Look's own listings found them (less what it removed since), else listed now.
    const std::vector<std::string>* liveNames = app.stores.live->listedNames();
    const std::vector<std::string>* historyNames = app.stores.history->listedNames();
    // Declared outside the `if` because the two pointers may end up aimed at its members and are
    // used further down.
    FileNames listedNow;
    // When either list is absent both are replaced, so the two come from the same listing call.
    if (!liveNames || !historyNames) {
        listedNow = app.storage.fileNames();
        liveNames = &listedNow.live;
        historyNames = &listedNow.history;
    }
    out.key("files").object();
    out.key("history");
    names(out, *historyNames);
    out.key("sessions");
    names(out, *liveNames);
    out.end();

    out.key("projects").array();
    // Asked once for all projects; entry i belongs to `projects[i]`, so both lists must keep the
    // same order.
    const std::vector<Projects::Members> membersOfEach = app.projects->membersOfEach(projects);
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const Projects::Members& members = membersOfEach[i];
        out.object().key("closed").array();
        for (const Ended& e : Closed::records(members.closed)) out.text(e.session_id);
        out.end().key("live").array();
        for (const Session& s : members.live) out.text(s.session_id);
        out.end().key("name").text(projects[i].name).end();
    }
    out.end();

    std::set<std::string> present;
    for (const Session& s : live) present.insert(s.session_id);
    out.key("running").array();
    for (const Project& p : ProjectsRules::grouped(projects, present, false)) {
        out.object().key("project").text(p.name).key("sessions").array();
        // Looping over `live` rather than `p.sessions` gives the sessions in live order and leaves
        // out ids in the project that are not running.
        for (const Session& s : live)
            if (holds(p, s.session_id)) session(out, s);
        out.end().end();
    }
    // The running sessions without a project come last under a null name. This group is written
    // even when its list is empty.
    out.object().key("project").null().key("sessions").array();
    for (const Session& s : live)
        if (!app.projects->projectOf(s.session_id)) session(out, s);
    out.end().end();
    out.end();

    out.end();
}

bool Dump::run(Wiring& app, JsonStream& out) {
    // Has to come before `write`, which reuses the file names found by the Look's listings and
    // lists the folders itself only when those are absent.
    app.core->send(Look{Look::Why::start});
    // The archived sessions' live files go once their history copies are synced.
    diskSync::wait();
    write(app, out);
    return out.finish();
}

}  // namespace brindlecove
