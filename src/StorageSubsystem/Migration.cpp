/*
 * Gathers older settings from the user-defaults domains and the titles file and writes them as
 * separate state files. `runIfNeeded` fetches each named domain through the reader, `merge` folds
 * them together in list order, and the saves skip files that already exist. The marker is written
 * last, so a run cut short before it starts again next time and fills in what is still absent.
 */
#include "StorageSubsystem/Migration.h"

#include <cstdlib>
#include <set>

#include "FileAdapter/FileOps.h"
#include "FileAdapter/JsonFile.h"
#include "PlatformAdapter/UserDefaults.h"

namespace brindlecove {

namespace Migration {

namespace {

// A value of the wanted shape, or nothing (which leaves its target alone).
template <class T>
std::optional<T> shaped(const Json& domain, const char* key) {
    auto it = domain.find(key);
    if (it == domain.end()) return std::nullopt;
    auto decoded = decodeJson<T>(*it);
    if (!decoded) return std::nullopt;
    return std::move(decoded).value();
}

using Ids = std::vector<std::string>;

// Ids from several domains add up to one set: a duplicate counts once, and a later domain cannot
// take out an id that an earlier one put in.
void addIds(std::set<std::string>& into, const Json& domain, const char* key) {
    if (auto ids = shaped<Ids>(domain, key)) into.insert(ids->begin(), ids->end());
}

}  // namespace

std::vector<std::string> domains() {
    if (const char* suite = std::getenv("HUD_DEFAULTS_SUITE")) return {std::string(suite)};
    return {"thistlemark", "dev.thistlemark"};
}

DomainReader defaultsReader(std::filesystem::path folder) {
    // The folder is moved into the closure, so the reader stays valid after this function returns.
    return [folder = std::move(folder)](const std::string& name) -> std::optional<Json> {
        UserDefaults domain(folder, name);
        if (domain.file().empty() || !files::entryExists(domain.file())) return std::nullopt;
        return domain.dictionary();
    };
}

DomainReader standardDefaultsReader() {
    return defaultsReader(UserDefaults::standardFolder());
}

Merged merge(const std::vector<Json>& domains, const std::map<std::string, std::string>& titles) {
    Merged m;
    m.sessions.knownTitles = titles;
    for (const Json& domain : domains) {
        if (!domain.is_object()) continue;
        // The last domain wins for each id, even with a smaller value: 5 and then 3 for the same
        // id leaves 3. Ids that only an earlier domain has are kept.
        if (auto seen = shaped<std::map<std::string, double>>(domain, "seen"))
            for (auto& [id, at] : *seen) m.sessions.seen[id] = at;
        addIds(m.sessions.flagged, domain, "flagged");
        addIds(m.closed.saved, domain, "saved");
        addIds(m.closed.discarded, domain, "discarded");
        addIds(m.closed.hidden, domain, "hiddenClosed");
        // A later domain's order goes in front, followed by the earlier ids it lacks, in their old
        // sequence: [a, b, c] and then [c, d] gives [c, d, a, b]. An empty order is skipped.
        if (auto order = shaped<Ids>(domain, "order"); order && !order->empty()) {
            std::set<std::string> inNew(order->begin(), order->end());
            for (const auto& id : m.sessions.order)
                if (!inNew.count(id)) order->push_back(id);
            m.sessions.order = std::move(*order);
        }
        // A missing or wrongly shaped value leaves what an earlier domain set, or else the
        // default.
        if (auto scale = shaped<double>(domain, "textScale")) m.window.textScale = *scale;
        if (auto stub = shaped<bool>(domain, "stub")) m.window.stub = *stub;
        if (auto hidden = shaped<bool>(domain, "hidden")) m.window.hidden = *hidden;
    }
    return m;
}

void runIfNeeded(const Paths& paths, const std::vector<std::string>& names, const DomainReader& read) {
    if (files::entryExists(paths.migrated())) return;
    std::vector<Json> found;
    // Domains that do not exist are left out, and so are all of them when `read` holds no
    // function.
    for (const auto& name : names)
        if (auto domain = read ? read(name) : std::nullopt) found.push_back(std::move(*domain));
    auto titles = JSONFile<std::map<std::string, std::string>>{paths.legacyTitles()}.read().value;
    Merged m = merge(found, titles.value_or(std::map<std::string, std::string>{}));

    // An existing file is left alone, even when the domains hold data.
    auto saveNew = [](const auto& file, const auto& value) {
        if (!files::entryExists(file.url)) file.save(value);
    };
    saveNew(JSONFile<SessionsState>{paths.sessionsState()}, m.sessions);
    saveNew(JSONFile<ClosedState>{paths.closedState()}, m.closed);
    saveNew(JSONFile<WindowSettings>{paths.windowState()}, m.window);
    files::makeFolders(paths.state());
    // The marker is empty because only its existence is checked.
    files::writePlain(paths.migrated(), "");
}

}  // namespace Migration

}  // namespace brindlecove
