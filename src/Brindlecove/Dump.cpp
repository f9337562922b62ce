#include "Brindlecove/Dump.h"

#include <algorithm>
#include <set>

#include "Core/RuntimePort.h"
#include "Kernel/DiskSync.h"
#include "ProjectsFeature/ProjectsRules.h"

namespace brindlecove {

namespace {

Json nullable(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

Json sessionObject(const Session& s) {
    return {{"flagged", s.flagged}, {"id", s.session_id}, {"state", s.state}, {"title", s.title}, {"unread", s.unread}};
}

bool holds(const Project& project, const std::string& id) {
    return std::find(project.sessions.begin(), project.sessions.end(), id) != project.sessions.end();
}

void names(JsonStream& out, const std::vector<std::string>& list) {
    out.array();
    for (const std::string& name : list) out.value(name);
    out.end();
}

}  // namespace

// The keys of each object in byte order, as a JSON object of the document would keep them.
void Dump::write(Wiring& app, JsonStream& out) {
    const auto& live = app.sessions->sessions();
    const auto& projects = app.projects->projects();

    out.object();
    out.key("closed").array();
    for (const Ended& e : app.closed->visible())
        out.value(Json{{"id", e.session_id},
                       {"project", nullable(app.projects->projectOf(e.session_id))},
                       {"saved", e.saved},
                       {"title", e.title}});
    out.end();

    FileNames files = app.storage.fileNames();
    out.key("files").object();
    out.key("history");
    names(out, files.history);
    out.key("sessions");
    names(out, files.live);
    out.end();

    out.key("projects").array();
    const std::vector<Projects::Members> membersOfEach = app.projects->membersOfEach(projects);
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const Projects::Members& members = membersOfEach[i];
        Json liveIds = Json::array(), closedIds = Json::array();
        for (const Session& s : members.live) liveIds.push_back(s.session_id);
        for (const Ended& e : members.closed) closedIds.push_back(e.session_id);
        out.value(Json{{"closed", std::move(closedIds)}, {"live", std::move(liveIds)}, {"name", projects[i].name}});
    }
    out.end();

    std::set<std::string> present;
    for (const Session& s : live) present.insert(s.session_id);
    out.key("running").array();
    for (const Project& p : ProjectsRules::grouped(projects, present, false)) {
        out.object().key("project").value(p.name).key("sessions").array();
        for (const Session& s : live)
            if (holds(p, s.session_id)) out.value(sessionObject(s));
        out.end().end();
    }
    out.object().key("project").value(nullptr).key("sessions").array();
    for (const Session& s : live)
        if (!app.projects->projectOf(s.session_id)) out.value(sessionObject(s));
    out.end().end();
    out.end();

    out.end();
}

bool Dump::run(Wiring& app, JsonStream& out) {
    app.core->send(Look{Look::Why::start});
    // The archived sessions' live files go once their history copies are synced.
    diskSync::wait();
    write(app, out);
    return out.finish();
}

}  // namespace brindlecove
