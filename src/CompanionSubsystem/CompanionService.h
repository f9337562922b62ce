#pragma once

// The companion: the engine hands it the unread finished turns after each
// scan; it reads each turn once, off the main thread and one at a time, asks
// the current mode's language model about it and publishes the answer as a
// notice for the session while that turn is still unread and the mode is on.
//
// Every field lives on the main thread. The worker gets copies of what it
// needs (the turn, the model, `locate`, `log`) and posts its result back to
// the main executor; those posts hold the service weakly, so an answer that
// arrives after the service is gone is dropped.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CompanionSubsystem/CompanionMode.h"
#include "CompanionSubsystem/Notice.h"
#include "Core/CompanionPort.h"
#include "Kernel/Clock.h"
#include "Kernel/Executor.h"
#include "Kernel/Lifeline.h"
#include "Kernel/Signal.h"
#include "ModelAdapter/CompanionModel.h"
#include "PlatformAdapter/UserDefaults.h"

namespace brindlecove {

class CompanionService final : public Companion {
public:
    using Models = std::map<CompanionMode, std::shared_ptr<CompanionModel>>;
    // The transcript of a session, if it can be found. Called on the worker.
    using Locate = std::function<std::optional<std::string>(const std::string& session, Agent agent)>;
    // Takes one log line; called on the worker and must be safe there.
    using Log = std::function<void(const std::string& line)>;

    // The defaults key of the mode's raw value.
    static constexpr std::string_view kModeKey = "companionMode";

    struct Queues {
        Executor& main;    // where every field is read and changed
        Executor& worker;  // where transcripts are read and models asked
        // Measures how long a question took; none: a monotonic clock.
        const Clock* clock = nullptr;
    };

    // Reads the mode from the defaults (anything but a raw value is off).
    // Nothing is asked here. `defaults` must outlive the service; `log`
    // defaults to `CompanionLog::write`.
    CompanionService(Models models, Locate locate, UserDefaults& defaults, Queues queues, Log log = {});
    ~CompanionService() override;
    CompanionService(const CompanionService&) = delete;
    CompanionService& operator=(const CompanionService&) = delete;

    // The engine's review of the current unread finished turns. Main thread.
    void review(const std::vector<TurnToRead>& turns) noexcept override;
    // The companion menu's choice. Main thread.
    void setMode(CompanionMode mode) noexcept;

    // At most one notice per session id.
    const std::map<std::string, Notice>& notices() const noexcept { return notices_; }
    CompanionMode mode() const noexcept { return mode_; }
    // The problem of the most recently ended question, if it had one.
    const std::optional<std::string>& problem() const noexcept { return problem_; }

    // Turns waiting to be read, oldest first, and whether one is in flight.
    const std::vector<TurnToRead>& queued() const noexcept { return queue_; }
    bool busy() const noexcept { return busy_; }

    // Announced before every change of `notices`, `mode` or `problem`.
    WillChange willChange;

    // The log line of a question that ended: "<title> · <seconds>s · " and
    // then the problem, "SPEAKS: <line>" or "silent".
    static std::string answeredLine(std::string_view title, double seconds,
                                    const std::optional<std::string>& line,
                                    const std::optional<std::string>& problem);
    // "<title> · no turn found in its transcript".
    static std::string noTurnLine(std::string_view title);

private:
    using Key = std::pair<std::string, double>;  // session id, since
    
    void next();
    void finish(const TurnToRead& turn, const std::optional<std::string>& line,
                const std::optional<std::string>& problem);
    void setProblem(std::optional<std::string> problem);

    std::map<std::string, Notice> notices_;
    CompanionMode mode_ = CompanionMode::off;
    std::optional<std::string> problem_;
    Models models_;
    Locate locate_;
    UserDefaults& defaults_;
    Log log_;
    Executor& main_;
    Executor& worker_;
    const Clock& clock_;
    std::set<Key> read_;
    std::vector<TurnToRead> queue_;
    bool busy_ = false;
    // What the main-queue ends hold weakly; emptied when the service goes.
    Lifeline<CompanionService> life_{*this};
};

}  // namespace brindlecove
