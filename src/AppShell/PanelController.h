#pragma once

// The HUD's floating panel: a frameless, always-on-top tool window that does
// not take the focus from the developer's terminal when it shows. It hosts the
// HUD's root view, keeps its top-right corner in place while the content grows
// and shrinks, routes the HUD's keys (zoom, undo), and owns its child windows:
// the show button over the eye while invisible, the tooltip bubble and the
// undo offer. It follows the window model's modes: invisible and fled make
// the panel faint and let clicks through; a skittish panel flees when the
// mouse comes over it and comes back once the mouse has stayed outside it for
// 0.2 seconds. The decisions are `PanelRules`; this is the widget side.
//
// The frame is saved once the panel has rested 0.5 seconds after a move (and
// at quit), written off the main thread: the platform's own frame saving does
// this elsewhere. The rest is timed on `Parts::frameClock` (a test's clock),
// else on the main loop's timers. The frame is the program's: only the user's
// moves and resizes and its own layout change it. A position the window system
// gives the panel by itself while it is hidden or in the second after it shows
// (where it places a re-shown window, a passing frame while it wraps the
// window) is never saved nor laid out from: the panel is put back where it was.
// A move made with a button held, or started from the panel, is the user's.
//
// The panel's left and right edges resize it through the window system
// (`startResize`): while the button is held the width follows the drag and the
// height stays; on release, once the panel has the last frame the window
// system gave it, the window model stores the width and the panel is laid out
// again. Changes of the screens (added, removed, their usable area)
// and of the panel's screen lay it out again.
//
//   PanelController panel({content, window, hud, defaults});
//   panel.show(window.hidden());
//   hud.willChange.connect([&] { panel.layoutSoon(); });

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Undo.h"
#include "Kernel/Geometry.h"
#include "Kernel/Lifeline.h"
#include "Kernel/Signal.h"
#include "ScreensModel/ScreensPorts.h"
#include "WindowFeature/Tip.h"

class QKeyEvent;
class QScreen;

namespace brindlecove {

class Executor;
class HUD;
class HUDWindow;
class UserDefaults;

// True while a menu of the application is open: nothing that changes the HUD runs meanwhile.
bool menuOpen();

// The panel window: routes key events through the HUD's key rule.
class KeyPanel : public QWidget {
    Q_OBJECT
public:
    KeyPanel();

    std::function<void(int step)> onZoom;
    std::function<void()> onUndo;
    // Called when the mouse enters the panel.
    std::function<void()> onEnter;
    // Called after the panel moved or was resized.
    std::function<void()> onMoved;
    // Called when the content's size may have changed.
    std::function<void()> onLayoutRequest;
    // Start the user's resize from an edge, the user's move; false when they cannot.
    std::function<bool(Qt::Edge edge)> onStartResize;
    std::function<bool()> onStartMove;

    bool startResize(Qt::Edge edge) { return onStartResize && onStartResize(edge); }
    bool startMove() { return onStartMove && onStartMove(); }

    // The key's characters ignoring every modifier but Shift; none for keys without any.
    static std::optional<std::string> charactersOf(const QKeyEvent& event);

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class PanelController : public QObject {
    Q_OBJECT
public:
    // The show button over the eye: its size and what it does.
    using ShowButtonMaker = std::function<QWidget*(double size, std::function<void()> show)>;
    // Runs the skittish introduction; answers whether "don't show again" was ticked.
    using Introduce = std::function<bool()>;

    struct Parts {
        QWidget* content;  // the HUD's root view; the panel takes it
        HUDWindow& window;
        HUD& hud;
        UserDefaults& defaults;  // the saved frame
        ShowButtonMaker showButton;
        Introduce introduce = {};  // none: the standard alert
        // The standard alert's text at the moment it shows; none: every way out offered.
        std::function<std::string()> skittishNote = {};
        // Where the saved frame is written (a serial queue off the main thread); none: in place.
        Executor* writer = nullptr;
        // What times the rest before the frame is saved; none: the main loop's timers.
        Scheduler* frameClock = nullptr;
        // Whether a mouse button is held now (the user drags); none: asks the window system.
        std::function<bool()> pointerHeld = {};
        // Starts the window system's resize of the panel from an edge; none: the window's own.
        std::function<bool(QWidget& panel, Qt::Edge edge)> systemResize = {};
        // The panel's frame as the window system has it now, in its pixels (the panel hears of
        // it a moment later); none where it cannot say. None: asks the X server.
        std::function<std::optional<QRect>(const QWidget& panel)> systemFrame = {};
    };

    // How long the panel rests after its last move before its frame is saved.
    static constexpr double kFrameSaveDelay = 0.5;

    static constexpr const char* kFrameKey = "NSWindow Frame Brindlecove";
    // How often in a row the panel is put back before a window system that keeps moving it wins.
    static constexpr int kPutBacks = 3;
    // How long after the panel shows the window system may still be placing it.
    static constexpr double kPlacementTime = 1.0;
    // How many looks (30 ms apart) after the release of an edge drag wait for the panel to have
    // the frame the window system gave it before the resize ends anyway.
    static constexpr int kResizeCatchUp = 100;

    explicit PanelController(Parts parts);
    ~PanelController() override;

    KeyPanel& panel() noexcept { return *panel_; }
    bool visible() const;

    // Hides the panel (and its tip and toast), or shows it without activating.
    void show(bool hidden);
    // Saves a frame still waiting for the end of a move now (at quit).
    void flushFrame();
    bool frameSavePending() const noexcept { return frameSavePending_; }

    // One layout pass on a later turn.
    void layoutSoon();
    // The layout pass now.
    void layout();

    // Starts the user's resize from the panel's left or right edge under the
    // held pointer; false when the window system cannot.
    bool startResize(Qt::Edge edge);
    bool liveResize() const noexcept { return liveResize_; }
    // Starts the window system's move of the panel under the held pointer; false when it cannot.
    bool startMove();
    // The frame the panel holds by right (what is saved and laid out from).
    QRect frame() const noexcept { return frame_; }

    // The child windows that exist now.
    QWidget* showWindow() const noexcept { return showWindow_; }
    QWidget* tipWindow() const noexcept { return tipWindow_; }
    QWidget* toastWindow() const noexcept { return toastWindow_; }
    bool settling() const noexcept { return settle_.isActive(); }
    bool watchingMoves() const noexcept { return moves_.isActive(); }

    // What the global mouse monitor reports while fled (tests call it directly).
    void moved(bool mouseInside);

    // Qt's global rectangles (y down) as the rules' screen rectangles (y up), and back.
    static Rect screenRect(const QRect& r);
    static QRect qtRect(const Rect& r);

private:
    void invisible(bool on);
    void skittish(bool on);
    void fled(bool on);
    void applyLook();
    void showTip(const std::optional<Tip>& tip);
    void showOffer();
    void placeToast();
    void placeShowButton();
    void measureRoom();
    void panelMoved();
    void frameChanged();
    void place(const QRect& frame);
    void endResize();
    void followScreen(QScreen* screen);
    void saveFrame();
    void restoreFrame();
    bool held() const;
    // Whether the panel has the frame the window system has (true where it cannot say).
    bool caughtUpWithSystem() const;
    bool mouseInside() const;
    std::optional<Rect> screenBounds() const;
    QWidget* childWindow(bool takesMouse) const;
    static void retire(QPointer<QWidget>& window);

    Parts parts_;
    KeyPanel* panel_;
    QPointer<QWidget> showWindow_;
    QPointer<QWidget> tipWindow_;
    QPointer<QWidget> toastWindow_;
    QTimer settle_;
    QTimer moves_;
    std::unique_ptr<Scheduler> ownFrameClock_;
    Scheduler* frameClock_;
    std::uint64_t frameMoves_ = 0;  // the rest a save waits for ends only after the latest move
    bool frameSavePending_ = false;
    QPoint panelAt_;
    QRect frame_;           // the user's or the layout's frame, never the window system's own placement
    int putBacks_ = 0;      // the window system's moves undone since the frame last changed
    bool placing_ = false;  // the program itself is setting the panel's geometry
    bool placement_ = false;  // the panel was shown a moment ago: the window system may still place it
    std::uint64_t shows_ = 0;
    bool liveResize_ = false;
    bool followingScreen_ = false;
    QTimer resizeWatch_;    // a resize ends when the button is released
    int catchUpLooks_ = 0;  // the watch's looks since the release
    bool restoring_ = false;
    bool invisibleOn_ = false;
    bool fledOn_ = false;
    std::optional<Tip> tipNow_;
    std::optional<UndoEntry> offerNow_;
    std::vector<ScopedConnection> following_;
    Lifeline<PanelController> life_{*this};
};

}  // namespace brindlecove
