#include "StorageSubsystem/SessionFiles.h"

#include "FileAdapter/FileOps.h"
#include "FileAdapter/JsonFile.h"
#include "Kernel/PlainName.h"
#include "StorageSubsystem/ManyReads.h"

namespace brindlecove {

namespace fs = std::filesystem;

namespace {

// The file's content as a JSON object, or nothing.
std::optional<Json> readObject(const fs::path& path) {
    auto bytes = files::readRegular(path);
    if (!bytes) return std::nullopt;
    auto parsed = parseJson(*bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return std::move(parsed).value();
}

std::optional<Json> parseObject(const std::string& bytes) {
    auto parsed = parseJson(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return std::move(parsed).value();
}

std::optional<Ended> parseEnded(const std::string& bytes) {
    auto parsed = parseJson(bytes);
    if (!parsed) return std::nullopt;
    auto ended = Ended::fromJson(*parsed);
    if (!ended) return std::nullopt;
    return std::move(ended).value();
}

const Json* field(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text(const Json& object, const char* key) {
    const Json* v = field(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<double> number(const Json& object, const char* key) {
    const Json* v = field(object, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

}  // namespace

const ParseKind<Json>& SessionFiles::objectKind() {
    static const ParseKind<Json> kind{"JSON", &parseObject};
    return kind;
}

const ParseKind<Ended>& HistoryFiles::endedKind() {
    static const ParseKind<Ended> kind{"Ended", &parseEnded};
    return kind;
}

std::vector<std::string> SessionFiles::jsonNames(const fs::path& folder) {
    std::vector<std::string> names = files::entryNames(folder);
    std::erase_if(names, [](const std::string& n) { return !files::isJsonName(n); });
    return names;
}

std::optional<fs::path> SessionFiles::live(const std::string& id) const {
    if (!isPlainName(id)) return std::nullopt;
    return paths_.sessions() / (id + ".json");
}

std::optional<fs::path> SessionFiles::ended(const std::string& id) const {
    if (!isPlainName(id)) return std::nullopt;
    return paths_.history() / (id + ".json");
}

std::vector<Session> SessionFiles::list() noexcept {
    std::vector<Session> sessions;
    try {
        fs::path folder = paths_.sessions();
        std::vector<std::string> names = jsonNames(folder);
        auto read = readEach<Session>(names.size(), [&](std::size_t i) -> std::optional<Session> {
            auto bytes = files::readRegular(folder / names[i]);
            if (!bytes) return std::nullopt;
            auto parsed = parseJson(*bytes);
            if (!parsed) return std::nullopt;
            auto session = Session::fromJson(*parsed);
            if (!session) return std::nullopt;
            return std::move(session).value();
        });
        for (auto& session : read)
            if (session) sessions.push_back(std::move(*session));
    } catch (...) {
    }
    return sessions;
}

std::optional<Session> SessionFiles::settle(const std::string& id, double now,
                                            const std::string& state) noexcept {
    try {
        auto path = live(id);
        if (!path) return std::nullopt;
        auto object = readObject(*path);
        if (!object) return std::nullopt;
        (*object)["state"] = state;
        (*object)["detail"] = "";
        (*object)["since"] = realJson(now);
        (*object)["updated"] = realJson(now);
        auto bytes = stateFileText(*object);
        if (!bytes) return std::nullopt;
        files::writeAtomically(*path, *bytes);
        auto session = Session::fromJson(*object);
        if (!session) return std::nullopt;
        return std::move(session).value();
    } catch (...) {
        return std::nullopt;
    }
}

void SessionFiles::archive(const std::string& id, double now) noexcept {
    try {
        auto from = live(id);
        auto to = ended(id);
        if (!from || !to) return;
        if (auto object = readObject(*from)) {
            (*object)["ended"] = realJson(now);
            (*object)["end_reason"] = "process_gone";
            auto bytes = stateFileText(*object);
            if (!bytes) return;
            files::makeFolders(paths_.history());
            // The live file goes only once its history copy is whole; when the copy
            // cannot be written the live file stays for a later attempt.
            if (!files::writeAtomically(*to, *bytes)) return;
        }
        files::removeEntry(*from);
    } catch (...) {
    }
}

void SessionFiles::discard(const std::string& id) noexcept {
    if (auto path = live(id)) files::removeEntry(*path);
}

void SessionFiles::deleteEnded(const std::string& id) noexcept {
    if (auto path = ended(id)) files::removeEntry(*path);
}

std::vector<Ending> SessionFiles::endings(const std::vector<std::string>& ids) noexcept {
    std::vector<Ending> out;
    try {
        for (const std::string& id : ids) {
            auto path = ended(id);
            if (!path) continue;
            auto object = cache_->value(*path, objectKind());
            if (!object) continue;
            auto endedAt = number(*object, "ended");
            if (!endedAt) continue;
            Ending e;
            e.id = id;
            e.ended = *endedAt;
            e.reason = text(*object, "end_reason");
            e.updated = number(*object, "updated");
            e.cwd = text(*object, "cwd");
            e.label = text(*object, "label");
            e.agent = agent::lenient(text(*object, "agent"));
            out.push_back(std::move(e));
        }
    } catch (...) {
    }
    return out;
}

std::vector<Ended> HistoryFiles::list() noexcept {
    std::vector<Ended> out;
    try {
        fs::path folder = paths_.history();
        std::vector<std::string> names = SessionFiles::jsonNames(folder);
        auto read = readEach<Ended>(names.size(),
                                    [&](std::size_t i) { return cache_->value(folder / names[i], endedKind()); });
        out.reserve(read.size());
        for (auto& ended : read)
            if (ended) out.push_back(std::move(*ended));
    } catch (...) {
    }
    return out;
}

void HistoryFiles::remove(const std::string& id) noexcept {
    SessionFiles(paths_, *cache_).deleteEnded(id);
}

}  // namespace brindlecove
