/*
 * Turns a repeating timer into a record of main-thread stalls. Each timeout measures the
 * steady-clock gap since the previous one and folds it into the record of the current second. Once
 * a second has passed, that record joins a bounded history, and a copy of the history goes to the
 * executor, which rewrites the whole file.
 */
#include "AppShell/LatenessProbe.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "FileAdapter/FileOps.h"
#include "Kernel/Executor.h"
#include "Kernel/Json.h"

namespace brindlecove {

namespace {
constexpr std::size_t kKept = 600;

double wallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

LatenessProbe* LatenessProbe::fromEnvironment(Executor& writer, QObject* parent) {
    const char* file = std::getenv("BRINDLECOVE_LATENESS_PROBE");
    if (!file || !*file) return nullptr;
    return new LatenessProbe(file, writer, parent);
}

LatenessProbe::LatenessProbe(std::filesystem::path file, Executor& writer, QObject* parent)
    : QObject(parent), file_(std::move(file)), writer_(writer) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start();
}

void LatenessProbe::tick() {
    const auto now = Steady::now();
    // The first timeout has no predecessor, so it only sets both marks; a gap measured from the
    // clock's zero point would be meaningless.
    if (last_ == Steady::time_point{}) {
        last_ = secondStarted_ = now;
        return;
    }
    const double gapMs = std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    // A 37 ms gap counts as 27 ms late; a 9.6 ms gap counts as 0, not as negative.
    const double lateMs = std::max(0.0, gapMs - kIntervalMs);
    // The zero test lets a second's first timeout record its time even when it was not late.
    if (lateMs > current_.largestMs || current_.largestEnded == 0) {
        current_.largestMs = lateMs;
        current_.largestEnded = wallNow();
    }
    ++current_.timeouts;
    if (now - secondStarted_ >= std::chrono::seconds(1)) {
        secondStarted_ = now;
        report(wallNow());
    }
}

void LatenessProbe::report(double end) {
    current_.end = end;
    seconds_.push_back(current_);
    if (seconds_.size() > kKept) seconds_.pop_front();
    current_ = Second{};
    std::vector<Second> copy(seconds_.begin(), seconds_.end());
    // The job holds its own copies and no pointer to the probe, so later timeouts cannot change
    // what it writes.
    writer_.post([file = file_, copy = std::move(copy)] {
        Json list = Json::array();
        for (const Second& s : copy) list.push_back(Json::array({s.end, s.largestMs, s.timeouts, s.largestEnded}));
        const Json j{{"pid", static_cast<long long>(::getpid())}, {"interval_ms", kIntervalMs},
                     {"seconds", std::move(list)}};
        files::writeAtomically(file, j.dump(), files::Durability::none);
    });
}

}  // namespace brindlecove
