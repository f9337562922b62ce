#pragma once

#include <string>
#include <vector>

#include "SessionsFeature/Session.h"

namespace brindlecove {

// What a sweep decided about one session file.
enum class Verdict {
    keep,      // nothing to do
    archive,   // its process is gone: it ended
    settle,    // the turn (or background shell) ended without the hook saying so
    discard,   // it never really started, or an ambient session went stale
    answered,  // the permission request it waited for was answered
};

// A newer session taking the place of an older one; both files are present.
struct Replacement {
    std::string old;
    std::string new_;

    bool operator==(const Replacement&) const = default;
};

// The result of one sweep of the session files. Every id list is in listing order.
struct Sweep {
    double at = 0;
    std::vector<std::string> gone;       // archive
    std::vector<std::string> quiet;      // settle
    std::vector<std::string> answered;   // answered
    std::vector<std::string> abandoned;  // discard
    std::vector<Replacement> replaced;
    std::vector<Session> files;

    bool operator==(const Sweep&) const = default;
};

}  // namespace brindlecove
