#include "FileAdapter/JsonFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace brindlecove {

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

void StateWrites::wrote(const std::filesystem::path& file, bool ok, int error) {
    if (!ok) {
        failed(file, error ? std::strerror(error) : "unknown error");
        return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    told_.erase(file);
}

void StateWrites::refused(const std::filesystem::path& file, const std::string& reason) {
    failed(file, reason);
}

void StateWrites::failed(const std::filesystem::path& file, const std::string& reason) {
    Trace trace;
    Listener listener;
    {
        std::lock_guard<std::mutex> hold(lock_);
        anyFailed_ = true;
        ++failures_;
        if (!told_.insert(file).second) return;
        trace = trace_;
        listener = listener_;
    }
    std::string line = "brindlecove: could not save " + file.string() + ": " + reason + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    if (trace) trace(dumpJson(Json{{"unsaved", {{"file", file.string()}, {"reason", reason}}}}));
    if (listener) listener(Failure{file, reason});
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
    anyFailed_ = false;
    failures_ = 0;
    trace_ = nullptr;
    listener_ = nullptr;
}

}  // namespace brindlecove
