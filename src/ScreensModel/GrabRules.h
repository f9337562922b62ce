#pragma once

// What a press on the panel's header, a tab or the width grip means, apart
// from any toolkit. Points are the pointer's positions on the screen.
//
// The header's background (`AreaGrab`): a second click of a double click is
// the double-click action; any other left press without Control moves the
// panel once the pointer moves with the button held.
//
// A tab (`TabGrabRule`): a left press without Control waits up to 0.25
// seconds; a release within the wait is a click, a pointer more than 4 points
// from the press or a button still held when the wait runs out moves the
// panel instead. Right and Control presses are let through to the tab's menu.
//
// The width grip (`WidthGripRule`): the width follows the pointer from the
// width at the press, growing as the pointer moves left (the grip sits on the
// panel's left edge); the release ends with the width last computed.

#include <cmath>
#include <optional>

#include "Kernel/Geometry.h"

namespace brindlecove {

class AreaGrab {
public:
    enum class Press { pass, doubleClick, armed };

    Press press(bool left, int clicks, bool control, Point at) {
        pressed_.reset();
        moving_ = false;
        if (!left || control) return Press::pass;
        if (clicks >= 2) return Press::doubleClick;
        pressed_ = at;
        return Press::armed;
    }
    // The pointer moved with the button held: true once per press, when the panel's move starts.
    bool moved() {
        if (!pressed_ || moving_) return false;
        moving_ = true;
        return true;
    }
    void released() {
        pressed_.reset();
        moving_ = false;
    }
    bool moving() const noexcept { return moving_; }
    std::optional<Point> pressedAt() const noexcept { return pressed_; }

private:
    std::optional<Point> pressed_;
    bool moving_ = false;
};

class TabGrabRule {
public:
    static constexpr double wait = 0.25;  // seconds
    static constexpr double slop = 4;     // points

    enum class Outcome { none, click, move };

    // A press; false when it is let through (right button, Control held).
    bool press(bool left, bool control, Point at) {
        waiting_ = false;
        pressed_.reset();
        if (!left || control) return false;
        waiting_ = true;
        pressed_ = at;
        return true;
    }
    // The pointer moved with the button held.
    Outcome moved(Point at) {
        if (!waiting_ || std::hypot(at.x - pressed_->x, at.y - pressed_->y) <= slop) return Outcome::none;
        waiting_ = false;
        return Outcome::move;
    }
    Outcome released() {
        const bool was = waiting_;
        waiting_ = false;
        pressed_.reset();
        return was ? Outcome::click : Outcome::none;
    }
    // The wait ran out; `held`: the left button is still down.
    Outcome expired(bool held) {
        if (!waiting_) return Outcome::none;
        waiting_ = false;
        return held ? Outcome::move : Outcome::click;
    }
    bool waiting() const noexcept { return waiting_; }
    std::optional<Point> pressedAt() const noexcept { return pressed_; }

private:
    std::optional<Point> pressed_;
    bool waiting_ = false;
};

class WidthGripRule {
public:
    void press(double pointerX, double width) {
        start_ = Start{pointerX, width};
        last_ = width;
    }
    // The live width while dragging; none without a press.
    std::optional<double> dragged(double pointerX) {
        if (!start_) return std::nullopt;
        last_ = start_->width + start_->x - pointerX;
        return last_;
    }
    // The final width; none without a press.
    std::optional<double> released() {
        if (!start_) return std::nullopt;
        start_.reset();
        return last_;
    }
    bool dragging() const noexcept { return start_.has_value(); }

private:
    struct Start {
        double x;
        double width;
    };
    std::optional<Start> start_;
    double last_ = 0;
};

}  // namespace brindlecove
