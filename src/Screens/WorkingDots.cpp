#include "Screens/WorkingDots.h"

#include <QPainter>
#include <chrono>
#include <cmath>

#include "Screens/ViewStyle.h"

namespace brindlecove {

namespace {

constexpr double kDotStep = 0.35;

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

WorkingDots::WorkingDots(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 8);
}

WorkingDots::~WorkingDots() {
    DotsClock::shared().remove(this);
}

void WorkingDots::showEvent(QShowEvent*) {
    DotsClock::shared().add(this);
}
void WorkingDots::hideEvent(QHideEvent*) {
    DotsClock::shared().remove(this);
}

int WorkingDots::litDot(double seconds) {
    // The step number, not a remainder of the cycle, so a time just short of a
    // step boundary (as a timer may fire) is not taken for the step before.
    const double steps = std::floor(seconds / kDotStep + 1e-6);
    return static_cast<int>(std::fmod(steps, 3.0));
}

DotsClock& DotsClock::shared() {
    static DotsClock* clock = new DotsClock();
    return *clock;
}

DotsClock::DotsClock() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
}

bool DotsClock::running() const {
    return timer_.isActive();
}
int DotsClock::showing() const {
    return static_cast<int>(dots_.size());
}

double DotsClock::untilNextStep(double seconds) {
    const double next = (std::floor(seconds / kDotStep + 1e-6) + 1) * kDotStep;
    return next - seconds;
}

void DotsClock::add(QWidget* dots) {
    if (std::find(dots_.begin(), dots_.end(), dots) == dots_.end()) dots_.push_back(dots);
    arm();
}

void DotsClock::remove(QWidget* dots) {
    dots_.erase(std::remove(dots_.begin(), dots_.end(), dots), dots_.end());
    if (dots_.empty()) timer_.stop();
}

void DotsClock::rest() {
    dots_.clear();
    timer_.stop();
}

void DotsClock::arm() {
    if (dots_.empty() || timer_.isActive()) return;
    timer_.start(static_cast<int>(std::ceil(untilNextStep(monotonicSeconds()) * 1000)));
}

bool DotsClock::inView(const QWidget* w) {
    // The widget's rectangle cut by every ancestor's up to the window: empty when it is
    // scrolled out of the list's view or clipped away.
    QRect r = w->rect();
    for (const QWidget* at = w; !at->isWindow(); at = at->parentWidget()) {
        r.translate(at->pos());
        r &= at->parentWidget()->rect();
        if (r.isEmpty()) return false;
    }
    return true;
}

void DotsClock::step() {
    ++steps_;
    // Dots out of view are drawn afresh (at the step of that moment) when they come into it.
    for (QWidget* dots : dots_)
        if (inView(dots)) dots->update();
    arm();
}

void WorkingDots::paintEvent(QPaintEvent*) {
    const int lit = litDot(monotonicSeconds());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        QColor c = palette().color(QPalette::WindowText);
        c.setAlphaF(i == lit ? 0.9f : 0.3f);
        p.setBrush(c);
        p.drawEllipse(QRectF(i * 5.5 + 0.75, 2.25, 3.5, 3.5));
    }
}

}  // namespace brindlecove
