#pragma once

// Swipe to eject: a two-finger swipe to the left over a row pulls it aside and
// reveals an "Eject" button at its right end. Let go far enough and the row
// stays open; let go early and it springs back. Only one row is open at a
// time (`Navigation::swiped`), an open row closes itself after 4 seconds, and
// a click on an open row closes it.
//
// `SwipeCatcher` decides, per scroll event, whether a gesture is a sideways
// swipe of its row (consumed) or an ordinary scroll of the list (passed).
// `SwipeToIncinerate` is the row's swipe state. The toolkit turns its scroll
// events into `ScrollEvent`s and draws the row from `offset`. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Kernel/Lifeline.h"
#include "Kernel/Signal.h"
#include "ScreensModel/ScreensPorts.h"

namespace brindlecove {

class Navigation;

namespace SwipeRules {

// The direction a gesture has been locked to.
enum class Axis { sideways, upDown };

// How far an open row is pulled: the button's width at text scale k, negative.
double openOffset(double k);
// The furthest the row can be pulled: 30 % beyond the button, negative.
double pullLimit(double k);
// The offset after the fingers moved by `d`: never right of rest, never past the limit.
double pulled(double offset, double d, double k);
// Whether a release at this offset leaves the row open (not scaled by k).
bool staysOpen(double offset);

}  // namespace SwipeRules

// One scroll event as the catcher sees it.
struct ScrollEvent {
    enum class Phase { none, mayBegin, began, changed, ended, cancelled };

    bool sameWindow = true;  // the event belongs to the row's window
    bool overRow = false;    // its location lies within the row's bounds
    Phase phase = Phase::none;
    bool momentum = false;  // a momentum event (only meaningful without a phase)
    double dx = 0;          // the scrolling deltas, in points
    double dy = 0;
    bool inverted = false;  // the device's direction is inverted (natural scrolling)
};

class SwipeCatcher {
public:
    enum class Verdict { pass, consume };

    std::function<void()> began;
    std::function<void(double)> moved;
    std::function<void()> ended;

    Verdict decide(const ScrollEvent& event);

    bool inside() const noexcept { return inside_; }
    const std::optional<SwipeRules::Axis>& axis() const noexcept { return axis_; }

private:
    bool inside_ = false;
    std::optional<SwipeRules::Axis> axis_;
    double dx_ = 0;
    double dy_ = 0;
};

class SwipeToIncinerate {
public:
    // Slides a row out and runs `then` when the slide is over.
    using SlideOut = std::function<void(const std::string& id, std::function<void()> then)>;
    // Gets rid of a row once it has slid out.
    using Eject = std::function<void(const std::string& id)>;
    using TextScale = std::function<double()>;

    SwipeToIncinerate(std::string id, Navigation& nav, Scheduler& scheduler, TextScale k, SlideOut slideOut,
                      Eject eject);
    ~SwipeToIncinerate() = default;
    SwipeToIncinerate(const SwipeToIncinerate&) = delete;
    SwipeToIncinerate& operator=(const SwipeToIncinerate&) = delete;

    // After every change of the offset; true when it settles with the spring,
    // false when it follows the fingers.
    Signal<bool> changed;

    const std::string& id() const noexcept { return id_; }
    double offset() const noexcept { return offset_; }
    bool swiping() const noexcept { return swiping_; }
    // Swiped open and resting: the row is this one, no swipe under way, pulled aside.
    bool open() const;
    // The eject button shows while the row is pulled aside; its face is as wide as the gap.
    bool showsButton() const noexcept { return offset_ < 0; }
    double buttonWidth() const noexcept { return -offset_; }

    // The catcher locked a gesture of this row to sideways.
    void began();
    void moved(double d);
    // The fingers left the trackpad or the gesture was cancelled.
    void ended();
    // A click on the open row, or the auto-close.
    void close();
    // The eject button: the row slides out, then is ejected.
    void eject();

private:
    void settle(double offset);
    void follow(double offset);
    void watchSwiped();
    void reviewOpen();

    std::string id_;
    Navigation& nav_;
    Scheduler& scheduler_;
    TextScale k_;
    SlideOut slideOut_;
    Eject eject_;
    double offset_ = 0;
    bool swiping_ = false;
    bool wasOpen_ = false;
    std::optional<std::string> lastSwiped_;  // the swiped row the watch saw last
    std::uint64_t closing_ = 0;              // an auto-close is cancelled by moving past its number
    ScopedConnection watch_;
    Lifeline<SwipeToIncinerate> life_{*this};
};

}  // namespace brindlecove
