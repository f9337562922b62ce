/*
 * Answers each question about a place with a fixed list of steps and logs the question before
 * deciding. Cabinet and bin count as places that keep transcripts, and that one rule drives both
 * leaving() and reopening(). The answers depend only on the arguments, so the log never affects
 * them.
 */
#pragma once

// A desk that answers as the program's four places do (Desk, Drawer, Cabinet, Bin, in
// display order) and keeps every question asked, in order, e.g. "leaving(a, desk, drawer)".

#include <string>
#include <vector>

#include "Core/ArchivePort.h"
#include "Core/Desk/DeskManager.h"
#include "Core/RuntimePort.h"
#include "Core/Snapshot.h"
#include "Core/Today.h"

namespace brindlecove::testing {

class DeskFake : public DeskManager {
public:
    static inline const PlaceID drawer{"drawer"};
    static inline const PlaceID cabinet{"cabinet"};

    std::vector<AnyStep> arriving(const std::string& s, const PlaceID& at) const noexcept override {
        ask("arriving(" + s + ", " + at.rawValue + ")");
        if (at == drawer) return {CloseSession{s}};
        // The transcript is kept before the session is closed; the bin below uses the opposite
        // order, closing first.
        if (at == cabinet) return {KeepTranscript{s}, CloseSession{s}};
        if (at == PlaceID::bin) return {CloseSession{s}, KeepForever{s, false}};
        return {};
    }

    std::vector<AnyStep> leaving(const std::string& s, const PlaceID& from,
                                 const PlaceID& to) const noexcept override {
        ask("leaving(" + s + ", " + from.rawValue + ", " + to.rawValue + ")");
        // An unknown destination would otherwise count as one that keeps no transcripts and cause
        // a release.
        if (!isPlace(from) || !isPlace(to)) return {};
        // Cabinet to drawer releases the transcript, while cabinet to bin gives no step because
        // both keep it.
        if ((from == cabinet || from == PlaceID::bin) && !keepsTranscripts(to)) return {ReleaseTranscript{s}};
        return {};
    }

    std::vector<AnyStep> reopening(const std::string& s, const PlaceID& in) const noexcept override {
        ask("reopening(" + s + ", " + in.rawValue + ")");
        if (keepsTranscripts(in)) return {RestoreTranscript{s}};
        return {};
    }

    std::vector<AnyStep> tending(const Snapshot& snapshot) const noexcept override {
        ask("tending");
        std::vector<AnyStep> steps;
        for (const auto& row : snapshot.rows(cabinet))
            if (!row.archived) steps.emplace_back(KeepTranscript{row.id});
        // Added once even when no row needs work, between the cabinet's steps and the bin's.
        steps.emplace_back(RefreshTranscripts{});
        for (const auto& row : snapshot.rows(PlaceID::bin))
            if (!row.keptForever) steps.emplace_back(KeepForever{row.id, false});
        return steps;
    }

    std::vector<AnyStep> barAction(const PlaceID& place, const Snapshot& snapshot) const noexcept override {
        ask("barAction(" + place.rawValue + ")");
        std::vector<AnyStep> steps;
        if (place == PlaceID::desk) {
            std::vector<std::string> paused;
            for (const auto& row : snapshot.rows(place)) {
                const auto* ended = row.dormant();
                if (ended && ended->byRestart && !ended->reopening) paused.push_back(row.id);
            }
            // All paused sessions go into one step, and none at all gives no step.
            if (!paused.empty()) steps.emplace_back(ResumeSessions{paused});
        } else if (place == PlaceID::bin) {
            for (const auto& row : snapshot.rows(place)) {
                // Live sessions stay in the bin. With a and b ended and c live, the result is
                // three steps for a, three for b and one final reload, seven in all.
                if (row.life.isLive()) continue;
                steps.emplace_back(KeepForever{row.id, true});
                steps.emplace_back(EraseSession{row.id});
                steps.emplace_back(ReleaseTranscript{row.id});
            }
            if (!steps.empty()) steps.emplace_back(ReloadFeatures{});
        }
        return steps;
    }

    // Mutable because the questions are const methods that still have to record themselves.
    mutable std::vector<std::string> asked;

private:
    static bool isPlace(const PlaceID& p) {
        return p == PlaceID::desk || p == drawer || p == cabinet || p == PlaceID::bin;
    }
    static bool keepsTranscripts(const PlaceID& p) { return p == cabinet || p == PlaceID::bin; }
    void ask(std::string question) const { asked.push_back(std::move(question)); }
};

}  // namespace brindlecove::testing
