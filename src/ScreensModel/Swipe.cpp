/*
 * Turns scroll events into the sideways pull of one row and decides when that row rests open,
 * springs back or closes by itself. SwipeCatcher locks a gesture to an axis and reports sideways
 * movement through its callbacks; SwipeToIncinerate has the matching began, moved and ended steps,
 * which change the offset. The navigation's swiped id is shared between rows, so a row that sees
 * another id there settles back to rest. Changes that can affect openness end in reviewOpen, which
 * starts or invalidates the auto-close.
 */
#include "ScreensModel/Swipe.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Kernel/Config.h"
#include "ScreensModel/Navigation.h"

namespace brindlecove {

namespace {

// How far the pull may go beyond the button's width.
constexpr double kOvershoot = 1.3;
// How long a row stays open by itself.
constexpr double kAutoClose = 4;

}  // namespace

namespace SwipeRules {

double openOffset(double k) {
    return -Config::Swipe::buttonWidth * k;
}

double pullLimit(double k) {
    return openOffset(k) * kOvershoot;
}

// Offsets run from the negative limit to 0. With a limit of -130, an offset of -120 moved by -30
// stops at -130, and moved by +150 stops at 0.
double pulled(double offset, double d, double k) {
    return std::min(std::max(offset + d, pullLimit(k)), 0.0);
}

bool staysOpen(double offset) {
    return offset <= -Config::Swipe::openAt;
}

}  // namespace SwipeRules

SwipeCatcher::Verdict SwipeCatcher::decide(const ScrollEvent& event) {
    using Phase = ScrollEvent::Phase;
    if (!event.sameWindow) return Verdict::pass;
    if (event.phase == Phase::began || event.phase == Phase::mayBegin) {
        // Whether the pointer is over the row is sampled only here, so a gesture keeps its row
        // even if the pointer leaves it midway.
        inside_ = event.overRow;
        axis_.reset();
        dx_ = dy_ = 0;
    }
    if (!inside_) return Verdict::pass;
    if (event.phase == Phase::none) {
        // The axis outlives the end of the gesture, so the momentum that follows a sideways swipe
        // is still consumed and does not scroll the list.
        const bool locked = axis_ == SwipeRules::Axis::sideways && event.momentum;
        return locked ? Verdict::consume : Verdict::pass;
    }
    if (!axis_) {
        dx_ += event.dx;
        dy_ += event.dy;
        if (std::max(std::fabs(dx_), std::fabs(dy_)) >= Config::Swipe::lock) {
            // The comparison is strict, so equal sums lock to upDown. Movement summed before the
            // lock is not passed on to the row; the locking event's own delta is.
            axis_ = std::fabs(dx_) > std::fabs(dy_) ? SwipeRules::Axis::sideways : SwipeRules::Axis::upDown;
            if (axis_ == SwipeRules::Axis::sideways && began) began();
        }
    }
    if (axis_ != SwipeRules::Axis::sideways) return Verdict::pass;
    if (moved) moved(event.inverted ? event.dx : -event.dx);
    if ((event.phase == Phase::ended || event.phase == Phase::cancelled) && ended) ended();
    return Verdict::consume;
}

SwipeToIncinerate::SwipeToIncinerate(std::string id, Navigation& nav, Scheduler& scheduler, TextScale k,
                                     SlideOut slideOut, Eject eject)
    : id_(std::move(id)),
      nav_(nav),
      scheduler_(scheduler),
      k_(std::move(k)),
      slideOut_(std::move(slideOut)),
      eject_(std::move(eject)) {
    // The navigation announces before it changes, so the row looks once the change is made.
    auto weak = life_.weak();
    watch_ = nav_.willChange.subscribe([this, weak] {
        scheduler_.after(0, [weak] {
            if (auto* self = weak.get()) self->watchSwiped();
        });
    });
    lastSwiped_ = nav_.swiped();
}

bool SwipeToIncinerate::open() const {
    return nav_.swiped() == id_ && !swiping_ && offset_ < 0;
}

void SwipeToIncinerate::began() {
    swiping_ = true;
    nav_.setSwiped(id_);
    reviewOpen();
}

void SwipeToIncinerate::moved(double d) {
    follow(SwipeRules::pulled(offset_, d, k_ ? k_() : 1.0));
}

void SwipeToIncinerate::ended() {
    swiping_ = false;
    const bool stays = SwipeRules::staysOpen(offset_);
    settle(stays ? SwipeRules::openOffset(k_ ? k_() : 1.0) : 0.0);
    // Cleared only while it still names this row, otherwise the release would close a row opened
    // elsewhere.
    if (!stays && nav_.swiped() == id_) nav_.setSwiped(std::nullopt);
    reviewOpen();
}

void SwipeToIncinerate::close() {
    settle(0);
    if (nav_.swiped() == id_) nav_.setSwiped(std::nullopt);
    reviewOpen();
}

void SwipeToIncinerate::eject() {
    // The row may be gone by the time the slide is over: the action holds
    // nothing of it but its id.
    Navigation& nav = nav_;
    Eject eject = eject_;
    const std::string id = id_;
    auto then = [&nav, eject, id] {
        // The swiped id is cleared before the eject, so the navigation no longer names this row
        // when it goes.
        nav.setSwiped(std::nullopt);
        if (eject) eject(id);
    };
    if (slideOut_)
        slideOut_(id_, std::move(then));
    else
        then();
}

void SwipeToIncinerate::settle(double offset) {
    offset_ = offset;
    changed.emit(true);
}

void SwipeToIncinerate::follow(double offset) {
    offset_ = offset;
    changed.emit(false);
    reviewOpen();
}

void SwipeToIncinerate::watchSwiped() {
    const auto now = nav_.swiped();
    const bool moved = now != lastSwiped_;
    lastSwiped_ = now;
    if (moved && now != id_ && offset_ != 0) settle(0);
    reviewOpen();
}

void SwipeToIncinerate::reviewOpen() {
    const bool isOpen = open();
    if (isOpen == wasOpen_) return;
    wasOpen_ = isOpen;
    // Both opening and closing raise the number. The first opening waits with 1, a new swipe makes
    // it 2 and the reopening 3, so the first timer finds 1 outdated and leaves the row alone.
    const std::uint64_t mine = ++closing_;
    if (!isOpen) return;
    auto weak = life_.weak();
    scheduler_.after(kAutoClose, [weak, mine] {
        auto* self = weak.get();
        if (!self) return;
        SwipeToIncinerate& row = *self;
        if (row.closing_ == mine && row.open()) row.close();
    });
}

}  // namespace brindlecove
