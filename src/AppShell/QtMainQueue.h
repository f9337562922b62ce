#pragma once

// The main queue on the Qt event loop: work posted from any thread runs on
// the thread of the event loop, on a later turn, in posting order; delayed
// work runs from a single-shot timer. Work left when the queue goes is dropped.

#include <QObject>

#include "Kernel/Executor.h"

namespace brindlecove {

class QtMainQueue final : public Executor {
public:
    // Made on the main thread, after the application.
    QtMainQueue();
    ~QtMainQueue() override;
    QtMainQueue(const QtMainQueue&) = delete;
    QtMainQueue& operator=(const QtMainQueue&) = delete;

    void post(Work work) noexcept override;
    void postAfter(double seconds, Work work) noexcept override;

private:
    QObject* context_;
};

}  // namespace brindlecove
