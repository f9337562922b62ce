/*
 * Turns session ids and records into lists of steps and into action bars, without carrying out a
 * step itself. The helpers at the top narrow a place's records to the ended ones, then to those
 * stopped by a restart, then to those not yet being reopened. A behaviour's bar and barAction go
 * through the same helpers, so for the same records they agree on which sessions are meant. The
 * base class answers with nothing, which lets Place ask every behaviour every question.
 */
#include "PlacesFeature/PlaceBehavior.h"

#include "Core/ArchivePort.h"
#include "Core/RuntimePort.h"
#include "Core/Today.h"
#include "PlacesFeature/Place.h"

namespace brindlecove {

namespace {

// The records that have ended, in the given order.
RecordList ended(const RecordList& records) {
    RecordList out;
    for (const auto& r : records)
        if (r.dormant()) out.push_back(r);
    return out;
}

// The ended records a restart of the machine stopped.
RecordList gone(const RecordList& records) {
    RecordList out;
    for (const auto& r : records)
        if (const auto* e = r.dormant(); e && e->byRestart) out.push_back(r);
    return out;
}

// The gone records not being reopened yet.
RecordList waiting(const RecordList& records) {
    RecordList out;
    // gone passes on only ended records, so dormant() can be dereferenced here without a check.
    for (const auto& r : gone(records))
        if (!r.dormant()->reopening) out.push_back(r);
    return out;
}

std::string count(std::size_t n) {
    return std::to_string(n);
}

}  // namespace

StepList PlaceBehavior::arriving(const std::string&) const {
    return {};
}
StepList PlaceBehavior::leaving(const std::string&, const Place&) const {
    return {};
}
StepList PlaceBehavior::reopening(const std::string&) const {
    return {};
}
StepList PlaceBehavior::tending(const RecordList&) const {
    return {};
}
bool PlaceBehavior::keepsTranscripts() const {
    return false;
}
std::optional<BarInfo> PlaceBehavior::bar(const RecordList&) const {
    return std::nullopt;
}
StepList PlaceBehavior::barAction(const RecordList&) const {
    return {};
}
std::optional<PlaceID> PlaceBehavior::clearsInto() const {
    return std::nullopt;
}

StepList ClosesOnArrival::arriving(const std::string& session) const {
    return {CloseSession{session}};
}

StepList KeepsForever::arriving(const std::string& session) const {
    return {KeepForever{session, false}};
}

// Covers sessions that are filed here but not yet marked. Once every record is marked, the upkeep
// yields no steps.
StepList KeepsForever::tending(const RecordList& records) const {
    StepList steps;
    for (const auto& r : records)
        if (!r.keptForever) steps.emplace_back(KeepForever{r.id, false});
    return steps;
}

StepList KeepsTranscripts::arriving(const std::string& session) const {
    if (!starts) return {};
    return {KeepTranscript{session}};
}

// The destination decides: a copy is released only when no behaviour there keeps transcripts. This
// and reopening apply whatever starts says, since a place that makes no copies can still receive
// sessions that have one.
StepList KeepsTranscripts::leaving(const std::string& session, const Place& to) const {
    if (to.keepsTranscripts()) return {};
    return {ReleaseTranscript{session}};
}

StepList KeepsTranscripts::reopening(const std::string& session) const {
    return {RestoreTranscript{session}};
}

StepList KeepsTranscripts::tending(const RecordList& records) const {
    if (!starts) return {};
    StepList steps;
    for (const auto& r : records)
        if (!r.archived) steps.emplace_back(KeepTranscript{r.id});
    // Added even when records is empty or all are archived, so upkeep of a place that starts
    // copies always has at least this step.
    steps.emplace_back(RefreshTranscripts{});
    return steps;
}

std::optional<BarInfo> Empties::bar(const RecordList& records) const {
    const std::size_t n = ended(records).size();
    if (n == 0) return std::nullopt;
    return BarInfo{count(n) + " ended", button,
                   BarInfo::Confirm{"Delete " + count(n) + "?",
                                    "Deleted for good: not in Closed either. Their transcripts stay in Kept "
                                    "Transcripts."}};
}

StepList Empties::barAction(const RecordList& records) const {
    const RecordList doomed = ended(records);
    if (doomed.empty()) return {};
    // Each ended session gets its three steps in a row, and one reload follows them all: two ended
    // sessions give seven steps. The flag on KeepForever is true here, unlike the false used when
    // a session is filed.
    StepList steps;
    for (const auto& r : doomed) {
        steps.emplace_back(KeepForever{r.id, true});
        steps.emplace_back(EraseSession{r.id});
        steps.emplace_back(ReleaseTranscript{r.id});
    }
    steps.emplace_back(ReloadFeatures{});
    return steps;
}

std::optional<BarInfo> ReopensAfterRestart::bar(const RecordList& records) const {
    const std::size_t g = gone(records).size();
    if (g == 0) return std::nullopt;
    const std::size_t w = waiting(records).size();
    // The text counts all sessions the restart stopped, the button only those still waiting. With
    // three stopped and one already reopening it reads "3 paused by a restart" and "Resume all 2";
    // with none waiting the bar stays, without a button.
    std::optional<std::string> button;
    if (w == 1) button = "Resume";
    if (w >= 2) button = "Resume all " + count(w);
    return BarInfo{count(g) + " paused by a restart", button, std::nullopt};
}

StepList ReopensAfterRestart::barAction(const RecordList& records) const {
    std::vector<std::string> ids;
    for (const auto& r : waiting(records)) ids.push_back(r.id);
    if (ids.empty()) return {};
    // One step carries all the ids, rather than one step per session.
    return {ResumeSessions{std::move(ids)}};
}

}  // namespace brindlecove
