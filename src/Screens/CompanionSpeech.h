#pragma once

// The speech bubble carrying one notice, with a lit lantern and a pointer bent
// by its `CompanionAim`. The whole content of a borderless window; a fixed size,
// not following the HUD's text scale.

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>

#include "Kernel/Signal.h"

namespace brindlecove {

class Lantern;

// How far a bubble's pointer tip lies above its middle, positive upward.
class CompanionAim {
public:
    WillChange willChange;
    double rise() const noexcept { return rise_; }
    void setRise(double rise) {
        willChange.emit();
        rise_ = rise;
        changed.emit();
    }
    // After each change, for the views that draw it.
    Signal<> changed;

private:
    double rise_ = 0;
};

class CompanionSpeech : public QWidget {
    Q_OBJECT
public:
    static constexpr int bubbleWidth = 230;

    CompanionSpeech(const QString& title, const QString& line, bool pointsRight, CompanionAim& aim,
                    std::function<void()> go, QWidget* parent = nullptr);
    ~CompanionSpeech() override;

    // The bubble's shadow; only where a compositing manager draws translucent
    // edges (without one the shadow's margin would show as a dark box).
    void setShadow(bool on);
    bool shadowed() const;

    QAbstractButton& bubble() const noexcept { return *bubble_; }
    QWidget& pointer() const noexcept { return *pointer_; }
    Lantern& lantern() const noexcept { return *lantern_; }

private:
    QAbstractButton* bubble_;
    Lantern* lantern_;
    QWidget* pointer_;
    CompanionAim& aim_;
    ScopedConnection aimChanged_;
};

}  // namespace brindlecove
