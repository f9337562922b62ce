/*
 * Brings work to the thread that made the queue through queued calls on `context_`, an object with
 * no other use. Deleting that object drops the calls and timers still waiting on it. Exceptions
 * thrown by the work stop in `runSafely`, before they can reach the event loop.
 */
#include "AppShell/QtMainQueue.h"
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "Kernel/Escaped.h"
#include "Kernel/Queue.h"

namespace brindlecove {

namespace {
void runSafely(const Executor::Work& work) {
    const queues::Running named(Queue::main);
    try {
        if (work) work();
    } catch (...) {
        BC_ESCAPED();
    }
}
}  // namespace

QtMainQueue::QtMainQueue() : context_(new QObject()) {}

QtMainQueue::~QtMainQueue() { delete context_; }

void QtMainQueue::post(Work work) noexcept {
    try {
        QMetaObject::invokeMethod(context_, [work = std::move(work)] { runSafely(work); }, Qt::QueuedConnection);
    } catch (...) {
        BC_ESCAPED();
    }
}

void QtMainQueue::postAfter(double seconds, Work work) noexcept {
    try {
        // NaN, infinite, zero and negative delays become 0, and the cap of 2e9 ms stays below the
        // largest int, 2147483647: 0.25 s gives 250 ms.
        const double ms = std::isfinite(seconds) && seconds > 0 ? std::min(seconds * 1000, 2e9) : 0;
        QObject* context = context_;
        // A timer needs the event loop's thread and the caller may be on another, so a queued call
        // starts it; the delay counts from that turn.
        QMetaObject::invokeMethod(
            context_,
            [context, ms, work = std::move(work)] {
                QTimer::singleShot(static_cast<int>(std::lround(ms)), Qt::PreciseTimer, context,
                                   [work] { runSafely(work); });
            },
            Qt::QueuedConnection);
    } catch (...) {
        BC_ESCAPED();
    }
}

}  // namespace brindlecove
