#pragma once

// The panel's own pointer handling with Qt, joined to the views through the
// `movesPanel` and `widthGrip` hooks by `installPanelGrabs`:
//
// - `DragArea` on the header's background: a drag moves the panel, a double
//   click runs its action (the header's own double click when it has none);
// - `TabGrab` on each tab: a quick press and release is the tab's click, a
//   press that moves more than 4 points or is held for 0.25 seconds moves the
//   panel instead; right and Control clicks go to the tab's context menu;
// - `WidthGrip` over the panel's left edge, and one over its right edge:
//   a press starts the window system's resize of the panel from that edge
//   (`ResizePanel`); where it cannot, dragging the left grip changes the width
//   through the content view's grip calls.
//
// The decisions are GrabRules; these turn Qt's mouse events into them.
//
// The panel belongs to the panel controller, so the move goes through a
// `MovePanel` callback, typically
//   installPanelGrabs(env, scheduler,
//                     [&panel] { return panel.windowHandle() && panel.windowHandle()->startSystemMove(); });
// When it is empty or answers false, the grab moves the area's top-level window
// itself, keeping the window's offset from the pointer at the press; the
// window's own move events then tell the controller where it went.

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "Kernel/Lifeline.h"
#include "Screens/HUDEnvironment.h"
#include "Screens/WidthGrip.h"
#include "ScreensModel/GrabRules.h"
#include "ScreensModel/ScreensPorts.h"

namespace brindlecove {

// Starts the window system's own move of the panel under the held pointer; false when it cannot.
using MovePanel = std::function<bool()>;

// Moves a window with the pointer by hand when the window system's move is not there.
class PanelFollow {
public:
    // Tries `move` first; without it, follows the pointer from `pressGlobal`.
    void begin(QWidget* area, QPointF pressGlobal, const MovePanel& move);
    void follow(QPointF global);
    void end() { window_.clear(); }
    bool following() const noexcept { return !window_.isNull(); }

private:
    QPointer<QWidget> window_;
    QPointF from_;
    QPoint origin_;
};

class DragArea : public QObject {
    Q_OBJECT
public:
    // Becomes the area's child. An empty `onDoubleClick` leaves double clicks to the area itself.
    DragArea(QWidget* area, std::function<void()> onDoubleClick, MovePanel move);

    bool moving() const noexcept { return rule_.moving(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* area_;
    std::function<void()> onDoubleClick_;
    MovePanel move_;
    AreaGrab rule_;
    PanelFollow follow_;
};

class TabGrab : public QObject {
    Q_OBJECT
public:
    // Becomes the tab's child; the scheduler times the wait and must outlive it.
    TabGrab(QWidget* tab, std::function<void()> onClick, Scheduler& scheduler, MovePanel move);
    ~TabGrab() override;

    bool waiting() const noexcept { return rule_.waiting(); }
    bool moving() const noexcept { return moving_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void act(TabGrabRule::Outcome outcome);
    void expire(std::uint64_t generation);

    QWidget* tab_;
    std::function<void()> onClick_;
    Scheduler& scheduler_;
    MovePanel move_;
    TabGrabRule rule_;
    PanelFollow follow_;
    QPointF pressGlobal_;
    bool moving_ = false;
    bool menuPress_ = false;        // the press was a Control click, shown as the tab's menu
    std::uint64_t generation_ = 0;  // a wait runs out only on its own press
    Lifeline<TabGrab> life_{*this};
};

// Sets `movesPanel` (a tab gets a `TabGrab` with its click, anything else a
// `DragArea`), `widthGrip` and `edgeGrip`. The scheduler must outlive the views.
void installPanelGrabs(HUDEnvironment& env, Scheduler& scheduler, MovePanel move = {}, ResizePanel resize = {});

}  // namespace brindlecove
