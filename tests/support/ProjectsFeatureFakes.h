/*
 * Turns project lists into one line of text and back, so that tests can write and compare them as
 * strings. The in-memory store uses the same text for the entries it adds to a call log owned by
 * the test, which shows saves in order with other logged calls. The parser relies on the order in
 * which the text is written: name, sessions, folder, places.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ProjectsFeature/ProjectsPorts.h"
#include "support/ClosedFeatureFakes.h"

namespace brindlecove::testing {

// Project lists in a short text form: "A[s1,s2]@/folder{desk,bin}; B[]".
inline std::string render(const ProjectList& projects) {
    std::string out;
    for (const Project& p : projects) {
        if (!out.empty()) out += "; ";
        out += p.name + "[";
        for (std::size_t i = 0; i < p.sessions.size(); ++i) out += (i ? "," : "") + p.sessions[i];
        out += "]";
        if (p.folder) out += "@" + *p.folder;
        if (!p.places.empty()) {
            out += "{";
            for (std::size_t i = 0; i < p.places.size(); ++i) out += (i ? "," : "") + p.places[i].rawValue;
            out += "}";
        }
    }
    return out;
}

// Empty text gives no pieces, which is how "B[]" comes back with no sessions. Otherwise empty
// pieces are kept: "a,,b" gives three.
inline std::vector<std::string> splitOn(std::string_view text, char by) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    for (std::size_t at = 0;;) {
        std::size_t end = text.find(by, at);
        out.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return out;
        at = end + 1;
    }
}

// The inverse of `render`.
inline ProjectList projectList(std::string_view text) {
    ProjectList out;
    for (std::string item : splitOn(text, ';')) {
        // The list is split on ";" alone, so each item after the first still starts with the space
        // of "; ".
        if (!item.empty() && item[0] == ' ') item.erase(0, 1);
        Project p;
        std::size_t open = item.find('['), close = item.find(']');
        p.name = item.substr(0, open);
        p.sessions = splitOn(std::string_view(item).substr(open + 1, close - open - 1), ',');
        std::string rest = item.substr(close + 1);
        std::size_t brace = rest.find('{');
        if (brace != std::string::npos) {
            // The 2 leaves out both braces: "@/folder{desk,bin}" has 18 characters with the brace
            // at 8, so 8 are taken, "desk,bin".
            for (auto& place :
                 splitOn(std::string_view(rest).substr(brace + 1, rest.size() - brace - 2), ','))
                p.places.emplace_back(place);
            // The places must be cut off before the folder is read, since the folder is everything
            // left after "@".
            rest.erase(brace);
        }
        if (!rest.empty() && rest[0] == '@') p.folder = rest.substr(1);
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace brindlecove::testing

namespace brindlecove::testing {

// The project list in memory; logs every save into the shared call log.
class LoggingProjectStore final : public ProjectStore {
public:
    // The log is held by reference and must outlive this store.
    explicit LoggingProjectStore(CallLog& log) : log(log) {}
    ProjectList load() noexcept override {
        log.push_back("load projects");
        return stored;
    }
    void save(const ProjectList& projects) noexcept override {
        log.push_back("save projects " + render(projects));
        stored = projects;
        ++saves;
    }

    CallLog& log;
    ProjectList stored;
    int saves = 0;
};

}  // namespace brindlecove::testing
