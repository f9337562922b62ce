/*
 * Turns state values into file text and keeps a process-wide record of failed saves, history
 * copies, listings and reads. Failed outcomes from wrote, refused and listed meet in failed, which
 * counts each one but reports it only when its path newly enters told_; a success takes the path
 * out again. One mutex guards the record, and callbacks run after it is released.
 */
#include "FileAdapter/JsonFile.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace brindlecove {

// Recurses through arrays and objects until the first non-finite float; integers, strings,
// booleans, null and empty containers pass. JSON has no spelling for NaN or infinity, so
// stateFileText gives no text for a value holding one.
bool allFinite(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_float:
            return std::isfinite(value.get<double>());
        case Json::value_t::array:
        case Json::value_t::object:
            for (const auto& e : value)
                if (!allFinite(e)) return false;
            return true;
        default:
            return true;
    }
}

std::optional<std::string> stateFileText(const Json& value) {
    if (!allFinite(value)) return std::nullopt;
    return dumpJsonEscapingSlashes(value);
}

StateWrites& StateWrites::shared() {
    static StateWrites writes;
    return writes;
}

// One history folder stands for all its sessions: failures of h/a.json and h/b.json are both kept
// as h, so the second is counted but not told, and one successful copy into h clears the entry.
std::filesystem::path StateWrites::toldAs(const std::filesystem::path& file, Kind kind) {
    return kind == Kind::archive ? file.parent_path() : file;
}

void StateWrites::wrote(const std::filesystem::path& file, bool ok, int error, Kind kind) {
    if (!ok) {
        failed(file, error ? std::strerror(error) : "unknown error", kind);
        return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (!told_.empty()) told_.erase(toldAs(file, kind));
}

void StateWrites::refused(const std::filesystem::path& file, const std::string& reason) {
    failed(file, reason, Kind::save);
}

void StateWrites::listed(const std::filesystem::path& folder, bool ok, int error) {
    if (!ok) {
        std::string reason = error ? std::strerror(error) : "unknown error";
        // The cast matters, as tolower is undefined for a negative char; "Permission denied"
        // becomes "permission denied".
        if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
        failed(folder, reason, Kind::listing);
        return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (!told_.empty()) told_.erase(folder);
}

void StateWrites::failed(const std::filesystem::path& file, const std::string& reason, Kind kind) {
    Trace trace;
    Listener listener;
    {
        std::lock_guard<std::mutex> hold(lock_);
        anyFailed_ = true;
        ++failures_;
        // insert answers false for a path already told, so a repeat ends here, after it was
        // counted.
        if (!told_.insert(toldAs(file, kind)).second) return;
        // Copied out to be called without the lock: std::mutex is not recursive, so a callback
        // that asked for failures() under it would deadlock.
        trace = trace_;
        listener = listener_;
    }
    const char* tag = kind == Kind::save ? "unsaved" : kind == Kind::archive ? "unarchived" : "unlisted";
    std::string line = kind == Kind::save      ? "brindlecove: could not save " + file.string()
                       : kind == Kind::archive ? "brindlecove: could not move a session to the history: " +
                                                     file.string()
                                               : "brindlecove: could not list " + file.string();
    line.append(": ").append(reason).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    if (trace) trace(dumpJson(Json{{tag, {{"file", file.string()}, {"reason", reason}}}}));
    if (listener) listener(Failure{file, reason, kind});
}

void StateWrites::unreadable(const std::filesystem::path& file, const std::string& reason) {
    Trace trace;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A set apart from told_, so an undecodable file neither raises the failure count nor
        // silences a failed save of the same path.
        if (!toldUnreadable_.insert(file).second) return;
        trace = trace_;
    }
    std::string line = "brindlecove: cannot read " + file.string() + ": " + reason + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    if (trace) trace(dumpJson(Json{{"unreadable", {{"file", file.string()}, {"reason", reason}}}}));
}

void StateWrites::readable(const std::filesystem::path& file) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!toldUnreadable_.empty()) toldUnreadable_.erase(file);
}

void StateWrites::readable(const std::filesystem::path& folder, const std::vector<std::string_view>& names) {
    std::lock_guard<std::mutex> hold(lock_);
    // With nothing told, the loop would build a path per name only to erase nothing.
    if (toldUnreadable_.empty()) return;
    for (std::string_view name : names) toldUnreadable_.erase(folder / name);
}

bool StateWrites::anyFailed() const {
    std::lock_guard<std::mutex> hold(lock_);
    return anyFailed_;
}

unsigned long long StateWrites::failures() const {
    std::lock_guard<std::mutex> hold(lock_);
    return failures_;
}

void StateWrites::setTrace(Trace trace) {
    std::lock_guard<std::mutex> hold(lock_);
    trace_ = std::move(trace);
}

void StateWrites::setListener(Listener listener) {
    std::lock_guard<std::mutex> hold(lock_);
    listener_ = std::move(listener);
}

void StateWrites::reset() {
    std::lock_guard<std::mutex> hold(lock_);
    told_.clear();
    toldUnreadable_.clear();
    anyFailed_ = false;
    failures_ = 0;
    trace_ = nullptr;
    listener_ = nullptr;
}

}  // namespace brindlecove
