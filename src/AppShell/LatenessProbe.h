#pragma once

// How late the main thread runs a short timer, for the benchmarks that measure it in the
// running program: while the environment names a file in BRINDLECOVE_LATENESS_PROBE, a
// 10-ms timer runs on the main thread and each second the largest lateness seen in that
// second (the gap between two timeouts beyond the interval) is added to the file, as JSON:
//   {"pid": 123, "interval_ms": 10,
//    "seconds": [[<end, seconds since 1970>, <largest ms>, <timeouts>, <when the largest gap ended>], ...]}
// (the last, with the trace's times, tells what ran in that gap).
// The last ten minutes are kept. The file is replaced atomically, off the main thread.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <deque>
#include <filesystem>

namespace brindlecove {

class Executor;

class LatenessProbe : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 10;

    // None when the environment asks for no probe.
    static LatenessProbe* fromEnvironment(Executor& writer, QObject* parent);

    LatenessProbe(std::filesystem::path file, Executor& writer, QObject* parent = nullptr);

    struct Second {
        double end = 0;       // seconds since 1970
        double largestMs = 0;
        int timeouts = 0;
        double largestEnded = 0;  // seconds since 1970
    };

private:
    void tick();
    void report(double end);

    using Steady = std::chrono::steady_clock;
    std::filesystem::path file_;
    Executor& writer_;
    QTimer timer_;
    Steady::time_point last_{};
    Steady::time_point secondStarted_{};
    Second current_;
    std::deque<Second> seconds_;
};

}  // namespace brindlecove
