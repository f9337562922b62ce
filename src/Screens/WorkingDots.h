#pragma once

// The working dots of a busy session's mark, and the one clock that steps them all.

#include <QTimer>
#include <QWidget>
#include <vector>

namespace brindlecove {

// Three dots with a light walking from left to right, 0.35 s on each, in step
// across every row. The dots keep no timer of their own: one shared clock
// (`DotsClock`) repaints the dots on screen at each step.
class WorkingDots : public QWidget {
    Q_OBJECT
public:
    explicit WorkingDots(QWidget* parent = nullptr);
    ~WorkingDots() override;
    QSize sizeHint() const override { return {16, 8}; }
    // The lit dot at a time of the monotonic clock, in seconds.
    static int litDot(double seconds);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
};

// The one timer behind every working dot: it runs only while some dots are
// on screen, fires at each 0.35-second step of the monotonic clock and
// repaints only the dots, and of them only those in view.
class DotsClock : public QObject {
    Q_OBJECT
public:
    static DotsClock& shared();
    // Whether the timer runs (some dots show).
    bool running() const;
    // The dots on screen now.
    int showing() const;
    // Steps taken since the program started.
    long steps() const noexcept { return steps_; }
    // Seconds until the next step from a time of the monotonic clock.
    static double untilNextStep(double seconds);

    void add(QWidget* dots);
    void remove(QWidget* dots);
    // The timer's work: repaints the dots that are in view.
    void step();
    // Whether some of the widget lies inside every ancestor up to its window.
    static bool inView(const QWidget* w);
    // Forgets every dot and stops (for tests: dots one test left on screen are not stepped
    // in the next; their own hiding or deletion later removes nothing).
    void rest();

private:
    DotsClock();
    void arm();

    QTimer timer_;
    std::vector<QWidget*> dots_;
    long steps_ = 0;
};

}  // namespace brindlecove
