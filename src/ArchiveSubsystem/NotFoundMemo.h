#pragma once

#include <map>
#include <string>

#include "Kernel/Config.h"

namespace brindlecove {

// The sessions whose transcript could not be had, each remembered for a while so that a
// burst of keeps does not search the agents' folders again and again. A transcript the agent
// writes later is tried again once the memo lapses. In memory only.
class NotFoundMemo {
public:
    explicit NotFoundMemo(double lapse = Config::Sessions::transcriptNotFoundLapse) : lapse_(lapse) {}

    // Whether a miss of the session is remembered at `now`.
    bool holds(const std::string& session, double now) {
        auto it = missed_.find(session);
        if (it == missed_.end()) return false;
        if (now - it->second < lapse_) return true;
        missed_.erase(it);
        return false;
    }
    void note(const std::string& session, double now) { missed_[session] = now; }

private:
    double lapse_;
    std::map<std::string, double> missed_;  // session -> when it was missed
};

}  // namespace brindlecove
