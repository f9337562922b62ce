#pragma once

// Swipe to eject on a row: `SwipeCatcherFilter` reads a row's two-finger
// scroll gestures (Qt's wheel events with their scroll phases) and hands them
// to the catcher's decision; `SwipeToIncinerateView` wraps any row widget,
// moves it aside by the swipe's offset and shows the red "Eject" button in the
// gap. The decisions are `SwipeCatcher` and `SwipeToIncinerate`.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "ScreensModel/Swipe.h"

class QPushButton;
class QVariantAnimation;
class QWheelEvent;

namespace brindlecove {

// Installed on a row widget (it becomes the row's child): a wheel event that
// reaches the row, from the row itself or from one of its children, goes
// through the catcher; a consumed one goes no further (the list does not
// scroll).
class SwipeCatcherFilter : public QObject {
    Q_OBJECT
public:
    explicit SwipeCatcherFilter(QWidget* row);

    SwipeCatcher& catcher() noexcept { return catcher_; }

    // A wheel event as the catcher sees it, its location taken in `row`'s coordinates.
    static ScrollEvent scrollEvent(const QWheelEvent& event, const QWidget& row, const QWidget* receiver);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> row_;
    SwipeCatcher catcher_;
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
    SwipeCatcherFilter* filter_;
    Signal<bool>::Token changedToken_ = 0;
    Signal<>::Token navToken_ = 0;
    Navigation& nav_;
    SwipeToIncinerate::TextScale k_;
    double shown_ = 0;
};

}  // namespace brindlecove
