#include "Brindlecove/Dump.h"

#include <algorithm>
#include <set>

#include "Core/Runtime.h"
#include "Kernel/DiskSync.h"
#include "ProjectsFeature/ProjectsRules.h"

namespace brindlecove {

namespace {

Json nullable(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

Json sessionObject(const Session& s) {
    return {{"id", s.session_id},
            {"state", s.state},
            {"title", s.title},
            {"unread", s.unread},
            {"flagged", s.flagged}};
}

bool holds(const Project& project, const std::string& id) {
    return std::find(project.sessions.begin(), project.sessions.end(), id) != project.sessions.end();
}

}  // namespace

Json Dump::document(Wiring& app) {
    const auto& live = app.sessions->sessions();
    const auto& projects = app.projects->projects();

    std::set<std::string> present;
    for (const Session& s : live) present.insert(s.session_id);
    Json running = Json::array();
    for (const Project& p : ProjectsRules::grouped(projects, present, false)) {
        Json sessions = Json::array();
        for (const Session& s : live)
            if (holds(p, s.session_id)) sessions.push_back(sessionObject(s));
        running.push_back({{"project", p.name}, {"sessions", std::move(sessions)}});
    }
    Json loose = Json::array();
    for (const Session& s : live)
        if (!app.projects->projectOf(s.session_id)) loose.push_back(sessionObject(s));
    running.push_back({{"project", nullptr}, {"sessions", std::move(loose)}});

    Json closed = Json::array();
    for (const Ended& e : app.closed->visible())
        closed.push_back({{"id", e.session_id},
                          {"title", e.title},
                          {"saved", e.saved},
                          {"project", nullable(app.projects->projectOf(e.session_id))}});

    Json listed = Json::array();
    const std::vector<Projects::Members> membersOfEach = app.projects->membersOfEach(projects);
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const Project& p = projects[i];
        const Projects::Members& members = membersOfEach[i];
        Json liveIds = Json::array(), closedIds = Json::array();
        for (const Session& s : members.live) liveIds.push_back(s.session_id);
        for (const Ended& e : members.closed) closedIds.push_back(e.session_id);
        listed.push_back({{"name", p.name}, {"live", std::move(liveIds)}, {"closed", std::move(closedIds)}});
    }

    FileNames files = app.storage.fileNames();
    return {{"running", std::move(running)},
            {"closed", std::move(closed)},
            {"projects", std::move(listed)},
            {"files", {{"sessions", files.live}, {"history", files.history}}}};
}

std::string Dump::run(Wiring& app) {
    app.core->send(Look{Look::Why::start});
    // The archived sessions' live files go once their history copies are synced.
    diskSync::wait();
    return document(app).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace brindlecove
