#pragma once

// Swipe to eject on a row: `SwipeCatcherApp` reads the application's scroll
// gestures and hands them to the catcher's decision; `SwipeToIncinerateView`
// wraps any row widget, moves it aside by the swipe's offset and shows the red
// "Eject" button in the gap. The decisions are `SwipeCatcher` and
// `SwipeToIncinerate`.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "ScreensModel/Swipe.h"

class QPushButton;
class QVariantAnimation;
class QWheelEvent;

namespace brindlecove {

class SwipeToIncinerateView;

// The application's one swipe catcher: every wheel event of the application
// passes through it (an application-wide event filter, installed the first
// time a swiped row is made). A gesture is begun over a row and followed to
// its end wherever the pointer goes meanwhile; a consumed event goes no
// further (the list does not scroll).
//
// Wheel events that carry a scroll phase (a trackpad) are taken as they
// come. Those without one (a mouse wheel, and everything on X11) are made
// into gestures here: a run of scroll events is one gesture, begun by its
// first event and ended once `runGap` passes without another; one notch
// (angle delta 120) moves 15 points.
class SwipeCatcherApp : public QObject {
    Q_OBJECT
public:
    static SwipeCatcherApp& shared();

    static constexpr int runGap = 200;  // milliseconds

    // The row whose gesture is under way, and whether a run is under way.
    SwipeToIncinerateView* row() const { return row_; }
    bool inRun() const noexcept { return run_; }
    const SwipeCatcher& catcher() const noexcept { return catcher_; }

    // A wheel event as the catcher sees it: its location taken in `row`'s
    // coordinates (none: no row under it), its phase as given.
    static ScrollEvent scrollEvent(const QWheelEvent& event, const QWidget* row, const QWidget* receiver);

    // Ends the run under way now, as its 200-ms gap would (nothing when none runs).
    void endRun();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SwipeCatcherApp();
    void bind(SwipeToIncinerateView* row);

    SwipeCatcher catcher_;
    QPointer<SwipeToIncinerateView> row_;
    QTimer* runEnd_;
    bool run_ = false;
    const QEvent* last_ = nullptr;  // the event seen last, for its way up the parents
    quint64 lastStamp_ = 0;
    QPointer<QWidget> lastReceiver_;
    bool lastSpontaneous_ = false;
    bool lastConsumed_ = false;
};

// A row that can be swiped aside to reveal its eject button.
class SwipeToIncinerateView : public QWidget {
    Q_OBJECT
public:
    SwipeToIncinerateView(QWidget* content, std::string id, Navigation& nav, Scheduler& scheduler,
                          SwipeToIncinerate::TextScale k, SwipeToIncinerate::SlideOut slideOut,
                          SwipeToIncinerate::Eject eject, QWidget* parent = nullptr);
    ~SwipeToIncinerateView() override;

    SwipeToIncinerate& model() noexcept { return *model_; }
    QWidget* content() const noexcept { return content_; }
    QPushButton* ejectButton() const noexcept { return button_; }
    // Shown only while the row is open: a click on it closes the row.
    QWidget* closer() const noexcept { return closer_; }
    // The offset the row is drawn at now (moving towards the model's while springing).
    double shownOffset() const noexcept { return shown_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void offsetChanged(bool spring);
    void place(double offset);
    void refreshOpen();

    QWidget* content_;
    QPushButton* button_;
    QWidget* closer_;
    QVariantAnimation* spring_;
    std::unique_ptr<SwipeToIncinerate> model_;
    Navigation& nav_;
    SwipeToIncinerate::TextScale k_;
    double shown_ = 0;
    ScopedConnection changed_;
    ScopedConnection navChanged_;
};

}  // namespace brindlecove
