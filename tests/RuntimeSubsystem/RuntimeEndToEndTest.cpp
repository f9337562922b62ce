// The runtime behind a real dispatcher with the program's flow table, over hook files in a
// temporary data folder: a look's scan, the runtime triggers it sends, and what their flows
// do to the files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Core/Dispatcher.h"
#include "Core/Flows.h"
#include "Kernel/DiskSync.h"
#include "NamesFeature/Names.h"
#include "RuntimeSubsystem/Runtime.h"
#include "SessionsFeature/Sessions.h"
#include "StorageSubsystem/SessionFiles.h"
#include "support/CatalogueFakes.h"
#include "support/DeskFake.h"
#include "support/EngineFakes.h"
#include "support/NamesFeatureFakes.h"
#include "support/ScratchFolder.h"
#include "support/SessionsFeatureFakes.h"

namespace brindlecove {
namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string kAnswered = "5f0c2a9e-1b7d-4c3e-9a51-0d8e6f2b7c41";  // permission-prompt.json
const std::string kGone = "9b1e7d20-55aa-4f0e-8c3b-2a6d9e0f1c77";      // notification-during-tool.json
const std::string kStarting = "019a3c5e-8888-7b10-9e44-aaaaaaaaaaaa";  // codex-shell.json
const std::string kResumed = "c3d4e5f6-0a1b-4c2d-8e3f-405162738495";   // resumed.json, replaces kAnswered

// Keeps the trace names of the triggers taken from the queue and of the steps run.
struct NamesTrace final : TraceSink {
    void write(const TraceEntry& entry) noexcept override {
        if (const auto* r = std::get_if<TraceEntry::Received>(&entry.value)) {
            received.emplace_back(r->envelope.trigger.traceName());
        } else if (const auto* ran = std::get_if<TraceEntry::Ran>(&entry.value)) {
            steps.emplace_back(ran->step.traceName());
        }
    }
    Lines received, steps;
};

// The today port reloading the real sessions model; every call recorded.
struct ReloadingToday final : testing::RecordingToday {
    explicit ReloadingToday(Sessions& sessions) : sessions(sessions) {}
    void reloadAll() noexcept override {
        RecordingToday::reloadAll();
        sessions.reload();
    }
    Sessions& sessions;
};

Json readJson(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto j = parseJson(bytes.str());
    return j ? *j : Json();
}

struct RuntimeEndToEnd : ::testing::Test {
    testing::ScratchFolder data;
    Paths paths{data.path()};
    ParsedFiles parsed;
    SessionFiles files{paths, parsed};
    testing::CountingProbe probe;
    testing::RecordingTerminal terminal;
    testing::MemorySessionsStateStore store;
    testing::MemoryNameStore nameStore;
    Names names{nameStore};
    testing::SessionsClock clock{1714600000.5};
    Sessions sessions{files, probe, terminal, store, names, clock};
    Runtime runtime{sessions, [this](AnyTrigger t) { dispatcher.send(std::move(t)); }};

    testing::DeskFake desk;
    Ledger ledger;
    testing::CountingStore ledgerStore;
    NamesTrace trace;
    testing::FixedClock engineClock{1714600000.5};
    Dispatcher dispatcher{Flows::registry(desk), ledger, ledgerStore, trace, engineClock};
    ReloadingToday today{sessions};
    testing::RecordingArchive archive;
    testing::RecordingCompanion companion;
    std::vector<Problem> problems;

    RuntimeEndToEnd() {
        fs::create_directories(paths.sessions());
        for (const char* name : {"permission-prompt.json", "notification-during-tool.json",
                                 "codex-shell.json", "resumed.json"}) {
            fs::copy_file(fs::path(BC_FIXTURES) / "hook-sessions" / name, paths.sessions() / name);
        }
        // The hook names its files after the session id.
        for (const auto& id : {kAnswered, kGone, kStarting, kResumed}) {
            for (const auto& entry : fs::directory_iterator(paths.sessions())) {
                if (readJson(entry.path()).value("session_id", "") == id && entry.path().stem() != id) {
                    fs::rename(entry.path(), paths.sessions() / (id + ".json"));
                    break;
                }
            }
        }
        probe.alive = {48213, 49002};  // the permission wait and the resumed session run
        probe.moved = {"/Users/dana/.claude/projects/-Users-dana-src-app/" + kAnswered + ".jsonl"};

        dispatcher.registerTarget<SessionRuntime>(runtime, SubsystemName::runtime);
        dispatcher.registerTarget<Today>(today, SubsystemName::today);
        dispatcher.registerTarget<Archive>(archive, SubsystemName::archive);
        dispatcher.registerTarget<Companion>(companion, SubsystemName::companion);
        dispatcher.onProblem = [this](const Problem& p) { problems.push_back(p); };
    }

    void look(Look::Why why) {
        trace.received.clear();
        trace.steps.clear();
        dispatcher.send(Look{why});
    }
    Lines liveFiles() const {
        Lines out;
        for (const auto& entry : fs::directory_iterator(paths.sessions())) out.push_back(entry.path().stem());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(RuntimeEndToEnd, ALookArchivesSettlesAndDiscardsThenRefreshesOnce) {
    look(Look::Why::files);

    EXPECT_EQ(trace.received, (Lines{"Look", "SessionGone", "PermissionAnswered", "StartAbandoned",
                                     "SessionReplaced", "Scanned"}));
    EXPECT_EQ(trace.steps, (Lines{"ScanSessions", "ArchiveSession", "SettleSession", "DiscardSession",
                                  "EraseSession", "Settle", "CarryOver", "DiscardSession", "EraseSession",
                                  "Settle", "RefreshTranscripts", "ReloadFeatures"}));
    EXPECT_TRUE(problems.empty());

    // The gone session's file went into the history, ended at the sweep's time (the live
    // file goes once the batch's copies are synced).
    diskSync::wait();
    EXPECT_FALSE(fs::exists(paths.sessions() / (kGone + ".json")));
    const Json ended = readJson(paths.history() / (kGone + ".json"));
    EXPECT_EQ(ended.value("end_reason", ""), "process_gone");
    EXPECT_EQ(ended.value("ended", 0.0), 1714600000.5);
    EXPECT_EQ(ended.value("label", ""), "api: migrate schema");
    // The abandoned start and the replaced session are gone; the replacement stays.
    EXPECT_EQ(liveFiles(), Lines{kResumed});
    // The features were reloaded from the files the flows left.
    ASSERT_EQ(sessions.sessions().size(), 1u);
    EXPECT_EQ(sessions.sessions()[0].id(), kResumed);
    EXPECT_EQ(std::count(today.calls.begin(), today.calls.end(), "reloadAll()"), 1);
}

TEST_F(RuntimeEndToEnd, AnAnsweredPermissionIsSettledToWorkingInPlace) {
    fs::remove(paths.sessions() / (kResumed + ".json"));  // nothing replaces it this time
    look(Look::Why::files);
    const Json settled = readJson(paths.sessions() / (kAnswered + ".json"));
    EXPECT_EQ(settled.value("state", ""), "working");
    EXPECT_EQ(settled.value("detail", "?"), "");
    EXPECT_EQ(settled.value("since", 0.0), 1714600000.5);
    EXPECT_EQ(settled.value("updated", 0.0), 1714600000.5);
    EXPECT_EQ(settled.value("hook_event_name", ""), "Notification") << "the hook's other keys stay";
}

TEST_F(RuntimeEndToEnd, LaterLooksRefreshOnlyWhenTheFilesChangedOrTheReasonAlwaysReports) {
    look(Look::Why::files);
    // The flows changed the files since the first sweep: one more refresh.
    look(Look::Why::process);
    EXPECT_EQ(trace.received, (Lines{"Look", "Scanned"}));
    // Nothing changed since: the look ends with its scan.
    look(Look::Why::files);
    EXPECT_EQ(trace.received, Lines{"Look"});
    EXPECT_EQ(trace.steps, Lines{"ScanSessions"});
    // A hook write is seen.
    {
        Json j = readJson(paths.sessions() / (kResumed + ".json"));
        j["state"] = "working";
        std::ofstream(paths.sessions() / (kResumed + ".json"), std::ios::trunc) << dumpJson(j);
    }
    look(Look::Why::app);
    EXPECT_EQ(trace.received, (Lines{"Look", "Scanned"}));
    // The safety net audits the reload.
    look(Look::Why::net);
    EXPECT_EQ(trace.received, (Lines{"Look", "Scanned"}));
    EXPECT_EQ(trace.steps, (Lines{"ScanSessions", "RefreshTranscripts", "Audited<ReloadFeatures>"}));
    EXPECT_TRUE(problems.empty());
}

}  // namespace
}  // namespace brindlecove
