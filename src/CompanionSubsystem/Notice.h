#pragma once

#include <string>

namespace brindlecove {

// The companion's one-line notice for a session's finished turn, shown beside its row.
struct Notice {
    std::string session;  // the session id
    std::string title;    // the session's title when its turn was queued
    std::string line;     // the model's sentence, trimmed
    double since = 0;     // the `since` of the turn it answers; ties the notice to that turn

    bool operator==(const Notice&) const = default;
};

}  // namespace brindlecove
