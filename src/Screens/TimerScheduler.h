#pragma once

// The HUD models' scheduler on the Qt main loop: work runs from a single-shot
// timer on the main thread.

#include <QTimer>
#include <cmath>
#include <utility>

#include "ScreensModel/ScreensPorts.h"

namespace brindlecove {

class TimerScheduler final : public Scheduler {
public:
    void after(double seconds, Work work) noexcept override {
        const double ms = std::isfinite(seconds) && seconds > 0 ? seconds * 1000 : 0;
        QTimer::singleShot(static_cast<int>(std::lround(ms)), [work = std::move(work)] {
            if (work) work();
        });
    }
};

}  // namespace brindlecove
