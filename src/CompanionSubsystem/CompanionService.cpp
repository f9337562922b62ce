/*
 * Turns unread finished turns into notices, one question at a time. `review` prunes and fills the
 * queue, `next` posts the front turn to the worker, and `finish` takes the outcome on the main
 * executor and calls `next` again. `busy_` holds back a second question meanwhile. `read_` records
 * the turns already taken, so a repeated review doesn't queue them again, and an answer whose key
 * has left it is dropped.
 */
#include "CompanionSubsystem/CompanionService.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <new>

#include "CompanionSubsystem/CompanionLog.h"
#include "CompanionSubsystem/Prompt.h"
#include "CompanionSubsystem/TurnReader.h"
#include "Kernel/Escaped.h"
namespace brindlecove {

namespace {

constexpr std::string_view kDot = " \u00B7 ";

// Seconds on a clock that never jumps; only differences are used.
class MonotonicClock final : public Clock {
public:
    double now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

// The static instance lasts until the program exits, so a service can keep the reference.
const Clock& monotonic() {
    static const MonotonicClock clock;
    return clock;
}

CompanionMode storedMode(const UserDefaults& defaults) {
    auto raw = defaults.string(std::string(CompanionService::kModeKey));
    if (!raw) return CompanionMode::off;
    return companionMode::fromRaw(*raw).value_or(CompanionMode::off);
}

// "%.1f" without the locale: a point, exactly one decimal.
std::string oneDecimal(double seconds) {
    char text[64];
    // Fixed notation writes out every digit: 2.34 gives "2.3", and a number too long for the
    // buffer ends in the "0.0" below.
    auto [end, ec] = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 1);
    if (ec != std::errc()) return "0.0";
    return std::string(text, end);
}

}  // namespace

// `mode_` is declared before `defaults_` and is set first, so it reads the parameter; the member
// reference isn't bound yet at that point.
CompanionService::CompanionService(Models models, Locate locate, UserDefaults& defaults, Queues queues,
                                   Log log)
    : mode_(storedMode(defaults)),
      models_(std::move(models)),
      locate_(std::move(locate)),
      defaults_(defaults),
      log_(log ? std::move(log) : Log([](const std::string& line) { CompanionLog::write(line); })),
      main_(queues.main),
      worker_(queues.worker),
      clock_(queues.clock ? *queues.clock : monotonic()) {}

CompanionService::~CompanionService() {
    // Ended before the fields are destroyed, so an outcome that arrives later finds no service to
    // call.
    life_.end();
}

std::string CompanionService::answeredLine(std::string_view title, double seconds,
                                           const std::optional<std::string>& line,
                                           const std::optional<std::string>& problem) {
    std::string text(title);
    text += kDot;
    text += oneDecimal(seconds);
    text += 's';
    text += kDot;
    // A problem wins over a line. For "Docs", 2.34 seconds and neither of them, the result is
    // "Docs · 2.3s · silent".
    if (problem)
        text += *problem;
    else if (line)
        text += "SPEAKS: " + *line;
    else
        text += "silent";
    return text;
}

std::string CompanionService::noTurnLine(std::string_view title) {
    std::string text(title);
    text += kDot;
    text += "no turn found in its transcript";
    return text;
}

void CompanionService::review(const std::vector<TurnToRead>& turns) noexcept {
    try {
        // A turn is known by session and `since` together. If ("a", 10) was read and ("a", 20) is
        // now listed, the old key, notice and queue entry go, and ("a", 20) is queued as a new
        // turn.
        std::set<Key> listed;
        for (const auto& turn : turns) listed.emplace(turn.session, turn.since);
        auto isListed = [&](const std::string& session, double since) {
            return listed.count(Key{session, since}) > 0;
        };

        // Looks before erasing, so that observers hear of a change only when a notice really goes,
        // and hear of it beforehand.
        bool stale = std::any_of(notices_.begin(), notices_.end(), [&](const auto& entry) {
            return !isListed(entry.second.session, entry.second.since);
        });
        if (stale) {
            willChange();
            std::erase_if(notices_, [&](const auto& entry) {
                return !isListed(entry.second.session, entry.second.since);
            });
        }
        // Dropping the key of a turn still in flight also makes `finish` discard its answer.
        std::erase_if(read_, [&](const Key& key) { return !listed.count(key); });
        std::erase_if(queue_, [&](const TurnToRead& turn) { return !isListed(turn.session, turn.since); });

        // Nothing is marked as read while off, so turns still listed after a model is chosen can
        // be queued then.
        if (mode_ == CompanionMode::off) return;
        for (const auto& turn : turns) {
            // `insert` reports true only for a new key, so a turn listed twice, or again in a
            // later review, is queued once.
            if (read_.insert(Key{turn.session, turn.since}).second) queue_.push_back(turn);
        }
        next();
    } catch (const std::bad_alloc&) {
        // Out of memory: this review is lost; the next one lists the turns again.
    } catch (...) {
        BC_ESCAPED();
        // Anything else is a fault: told once, with the same answer.
    }
}

void CompanionService::setMode(CompanionMode mode) noexcept {
    try {
        willChange();
        mode_ = mode;
        defaults_.setString(std::string(kModeKey), std::string(companionMode::rawValue(mode)));
        setProblem(std::nullopt);
        // Forgetting the read keys lets the same turns be asked about once a model is chosen
        // again. `busy_` stays as it is, since a question in flight still ends through `finish`.
        if (mode == CompanionMode::off) {
            willChange();
            notices_.clear();
            queue_.clear();
            read_.clear();
        }
    } catch (...) {
        BC_ESCAPED();
        // An observer failed; the mode stands as set.
    }
}

void CompanionService::setProblem(std::optional<std::string> problem) {
    willChange();
    problem_ = std::move(problem);
}

void CompanionService::next() {
    if (busy_ || queue_.empty()) return;
    auto found = models_.find(mode_);
    // The model is looked up for each question, so a waiting turn goes to the mode current when it
    // starts. Without a model the queue is kept for a later call.
    if (found == models_.end() || !found->second) return;

    // The closures below hold copies, the weak handle and references to the executor and clock,
    // not `this`, because the worker may run them after the service is gone. The executor and
    // clock must outlive that work.
    auto weak = life_.weak();
    Executor& main = main_;
    // Hands a question's outcome back to the main thread.
    auto end = [weak, &main](TurnToRead turn, std::optional<std::string> line,
                             std::optional<std::string> problem) {
        main.post([weak, turn = std::move(turn), line = std::move(line), problem = std::move(problem)] {
            if (auto* self = weak.get()) self->finish(turn, line, problem);
        });
    };
    auto say = [log = log_](const std::string& line) {
        try {
            log(line);
        } catch (...) {
            BC_ESCAPED();
            // The log is best effort.
        }
    };

    Executor::Work work = [turn = queue_.front(), model = found->second, locate = locate_, &clock = clock_,
                           say, end]() mutable {
        std::optional<Turn> read;
        std::string user;
        try {
            if (auto path = locate ? locate(turn.session, turn.agent) : std::nullopt)
                read = TurnReader::read(*path, turn.agent);
            if (read) user = Prompt::user(turn, *read);
        } catch (...) {
            BC_ESCAPED();
            // `Prompt::user` can throw after the transcript was read. Emptying `read` ends the
            // turn as not found instead of asking with an empty message.
            read.reset();
        }
        if (!read) {
            say(noTurnLine(turn.title));
            // Even a turn that can't be read must reach `finish`, or `busy_` would stay true and
            // the queue would stop.
            end(std::move(turn), std::nullopt, std::nullopt);
            return;
        }

        double started = clock.now();
        model->ask(std::string(Prompt::system), user,
                   [turn, started, &clock, say, end](std::optional<std::string> answer,
                                                     std::optional<std::string> problem) {
                       std::optional<std::string> line = answer ? Prompt::parse(*answer) : std::nullopt;
                       // Logged before `line` and `problem` are moved away below. A supplied clock
                       // that steps back counts as 0.0 seconds.
                       say(answeredLine(turn.title, std::max(0.0, clock.now() - started), line, problem));
                       end(turn, std::move(line), std::move(problem));
                   });
    };
    // The work already owns a copy of the front turn. `busy_` is set before the post, because an
    // executor that runs work at once could reach `finish` inside `post`, and setting it
    // afterwards would block the queue.
    queue_.erase(queue_.begin());
    busy_ = true;
    worker_.post(std::move(work));
}

void CompanionService::finish(const TurnToRead& turn, const std::optional<std::string>& line,
                              const std::optional<std::string>& problem) {
    try {
        // Cleared first, so that a throwing observer below can't leave the service busy; the next
        // review then starts the next turn.
        busy_ = false;
        setProblem(problem);
        // A review or a switch to off may have removed the key while the model was answering.
        if (line && mode_ != CompanionMode::off && read_.count(Key{turn.session, turn.since})) {
            willChange();
            notices_[turn.session] = Notice{turn.session, turn.title, *line, turn.since};
        }
        next();
    } catch (...) {
        BC_ESCAPED();
        // An observer failed or memory ran out; the next review goes on.
    }
}

}  // namespace brindlecove
