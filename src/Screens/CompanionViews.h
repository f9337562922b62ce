#pragma once

// The companion's views, each the whole content of a borderless window of the
// companion controller: `Lantern`, its glyph; `CompanionHome`, the lantern
// beside the HUD with a badge counting the notices waiting in it;
// `CompanionSpeech`, the speech bubble carrying one notice with a lit lantern
// and a pointer bent by its `CompanionAim`. Fixed sizes: they do not follow
// the HUD's text scale.

#include <QAbstractButton>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <array>
#include <functional>

#include "Kernel/Signal.h"

class QLabel;

namespace brindlecove {

namespace CompanionShapes {
// The lantern's hexagon in a rectangle (y downwards).
std::array<QPointF, 6> lantern(const QRectF& r);
// The pointer's elbow: level at the bubble's middle next to the lantern, level
// at the tip's height (`rise` above the middle) next to the dot.
std::array<QPointF, 4> elbow(const QRectF& r, double rise, bool pointsRight);
}  // namespace CompanionShapes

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

class Lantern : public QWidget {
    Q_OBJECT
public:
    static QColor amber();
    static QColor resting();

    Lantern(bool lit, double size, QWidget* parent = nullptr);
    bool lit() const noexcept { return lit_; }
    // The flame's diameter.
    double flame() const noexcept;
    double opacity() const noexcept { return lit_ ? 1.0 : 0.6; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool lit_;
    double size_;
};

class CompanionHome : public QWidget {
    Q_OBJECT
public:
    explicit CompanionHome(long long more, QWidget* parent = nullptr);
    Lantern& lantern() const noexcept { return *lantern_; }
    // The badge's text, or empty when no notice waits.
    QString badge() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    long long more_;
    Lantern* lantern_;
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
