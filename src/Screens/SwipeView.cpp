#include "Screens/SwipeView.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>
#include <utility>

#include "Screens/ClickGlow.h"
#include "Screens/ViewLife.h"
#include "Screens/ViewStyle.h"
#include "ScreensModel/Navigation.h"
#include "WindowFeature/PanelGeometry.h"

namespace brindlecove {

namespace {

// The spring's response; critically damped, so an ease-out without overshoot.
constexpr int kSpringMs = 250;

ScrollEvent::Phase phaseOf(const QWheelEvent& e) {
    switch (e.phase()) {
        case Qt::ScrollBegin:
            return ScrollEvent::Phase::began;
        case Qt::ScrollUpdate:
            return ScrollEvent::Phase::changed;
        case Qt::ScrollEnd:
            return ScrollEvent::Phase::ended;
        case Qt::ScrollMomentum:
        case Qt::NoScrollPhase:
            break;
    }
    return ScrollEvent::Phase::none;
}

// The transparent cover over an open row that takes the click which closes it.
class Closer : public QWidget {
public:
    Closer(QWidget* parent, std::function<void()> click) : QWidget(parent), click_(std::move(click)) {
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        if (e->button() == Qt::LeftButton && click_) click_();
    }

private:
    std::function<void()> click_;
};

}  // namespace

SwipeCatcherApp& SwipeCatcherApp::shared() {
    static SwipeCatcherApp* catcher = new SwipeCatcherApp();
    return *catcher;
}

SwipeCatcherApp::SwipeCatcherApp() : runEnd_(new QTimer(this)) {
    runEnd_->setSingleShot(true);
    runEnd_->setInterval(runGap);
    connect(runEnd_, &QTimer::timeout, this, [this] { endRun(); });
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

ScrollEvent SwipeCatcherApp::scrollEvent(const QWheelEvent& e, const QWidget* row, const QWidget* receiver) {
    ScrollEvent s;
    s.sameWindow = !row || !receiver || receiver->window() == row->window();
    if (row) {
        // Through the screen: the receiver need not lie inside the row (the run goes on over another).
        const QPointF local =
            receiver ? QPointF(row->mapFromGlobal(receiver->mapToGlobal(e.position().toPoint()))) : e.position();
        s.overRow = QRectF(row->rect()).contains(local);
    }
    s.phase = phaseOf(e);
    s.momentum = e.phase() == Qt::ScrollMomentum;
    // Trackpads report points; a wheel without them reports only angles (120 a notch, 15 points).
    const QPoint pixels = e.pixelDelta();
    s.dx = pixels.isNull() ? e.angleDelta().x() / 8.0 : pixels.x();
    s.dy = pixels.isNull() ? e.angleDelta().y() / 8.0 : pixels.y();
    s.inverted = e.inverted();
    return s;
}

void SwipeCatcherApp::bind(SwipeToIncinerateView* row) {
    row_ = row;
    QPointer<SwipeToIncinerateView> target = row;
    catcher_.began = [target] {
        if (!target) return;
        ViewLife::setSwiping(target);
        target->model().began();
    };
    catcher_.moved = [target](double d) {
        if (target) target->model().moved(d);
    };
    catcher_.ended = [target] {
        if (ViewLife::swiping() == target.data()) ViewLife::setSwiping(nullptr);
        if (target) target->model().ended();
    };
}

void SwipeCatcherApp::endRun() {
    if (!run_) return;
    run_ = false;
    ScrollEvent end;
    end.phase = ScrollEvent::Phase::ended;
    end.overRow = true;
    catcher_.decide(end);
    if (ViewLife::swiping() == row_.data()) ViewLife::setSwiping(nullptr);
}

bool SwipeCatcherApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return false;
    auto& wheel = static_cast<QWheelEvent&>(*event);
    // The window system's event reaches the window first, which hands a copy
    // to the widget under the pointer: it is decided there, where the row it
    // is over is known.
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (!receiver) return false;
    // The toolkit hands an unwanted wheel event on to the parents, and a
    // scroll area forwards it to its scroll bar, through this filter again:
    // it is decided once. Only the widget it first reaches sees the window
    // system's event as spontaneous; a synthetic event is followed up the
    // parents.
    if (event == last_ && wheel.timestamp() == lastStamp_ && lastReceiver_ && receiver != lastReceiver_ &&
        !event->spontaneous() && (lastSpontaneous_ || receiver->isAncestorOf(lastReceiver_)))
        return lastConsumed_;
    last_ = event;
    lastStamp_ = wheel.timestamp();
    lastReceiver_ = receiver;
    lastSpontaneous_ = event->spontaneous();
    lastConsumed_ = false;

    auto rowAt = [receiver]() -> SwipeToIncinerateView* {
        for (QWidget* w = receiver; w; w = w->parentWidget()) {
            if (auto* row = qobject_cast<SwipeToIncinerateView*>(w)) return row;
        }
        return nullptr;
    };
    ScrollEvent s;
    if (wheel.phase() == Qt::NoScrollPhase) {
        // A run of phase-less events: the first begins it, a pause ends it.
        if (!run_) {
            run_ = true;
            bind(rowAt());
            s = scrollEvent(wheel, row_, receiver);
            s.phase = ScrollEvent::Phase::began;
        } else {
            s = scrollEvent(wheel, row_, receiver);
            s.phase = ScrollEvent::Phase::changed;
        }
        runEnd_->start();
    } else {
        if (wheel.phase() == Qt::ScrollBegin) bind(rowAt());
        s = scrollEvent(wheel, row_, receiver);
    }
    if (!row_) s.overRow = false;
    if (catcher_.decide(s) == SwipeCatcher::Verdict::pass) return false;
    wheel.accept();
    lastConsumed_ = true;
    return true;
}

SwipeToIncinerateView::SwipeToIncinerateView(QWidget* content, std::string id, Navigation& nav,
                                             Scheduler& scheduler, SwipeToIncinerate::TextScale k,
                                             SwipeToIncinerate::SlideOut slideOut,
                                             SwipeToIncinerate::Eject eject, QWidget* parent)
    : QWidget(parent),
      content_(content),
      button_(new QPushButton(QStringLiteral("Eject \u23CF"), this)),
      closer_(nullptr),
      spring_(new QVariantAnimation(this)),
      model_(std::make_unique<SwipeToIncinerate>(std::move(id), nav, scheduler, k, std::move(slideOut),
                                                 std::move(eject))),
      nav_(nav),
      k_(std::move(k)) {
    if (content_) content_->setParent(this);
    closer_ = new Closer(this, [this] { model_->close(); });
    closer_->hide();

    SwipeCatcherApp::shared();  // the application's catcher reads the gestures
    const double scale = k_ ? k_() : 1.0;
    button_->setFont(ViewStyle::font(TextScale::body(scale), QFont::DemiBold));
    button_->setFlat(true);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setStyleSheet(QString("QPushButton { background-color: %1; color: white; border: none; border-radius: 6px;"
                                   " padding: 0px; }")
                               .arg(ViewStyle::red().name()));
    button_->hide();
    // The button takes its own click, so the row under it never sees it.
    NotARowClick::mark(button_);
    connect(button_, &QPushButton::clicked, this, [this] { model_->eject(); });

    spring_->setDuration(kSpringMs);
    spring_->setEasingCurve(QEasingCurve::OutCubic);
    connect(spring_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { place(v.toDouble()); });

    changed_ = model_->changed.subscribe([this](bool spring) { offsetChanged(spring); });
    navChanged_ = nav_.willChange.subscribe([this] {
        QMetaObject::invokeMethod(
            this, [this] { refreshOpen(); }, Qt::QueuedConnection);
    });
}

SwipeToIncinerateView::~SwipeToIncinerateView() = default;

QSize SwipeToIncinerateView::sizeHint() const {
    return content_ ? content_->sizeHint() : QWidget::sizeHint();
}

QSize SwipeToIncinerateView::minimumSizeHint() const {
    return content_ ? content_->minimumSizeHint() : QWidget::minimumSizeHint();
}

void SwipeToIncinerateView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(shown_);
}

void SwipeToIncinerateView::offsetChanged(bool spring) {
    spring_->stop();
    const double target = model_->offset();
    if (spring && isVisible() && std::fabs(target - shown_) > 0.5) {
        spring_->setStartValue(shown_);
        spring_->setEndValue(target);
        spring_->start();
    } else {
        place(target);
    }
    refreshOpen();
}

void SwipeToIncinerateView::place(double offset) {
    shown_ = offset;
    const int w = width();
    const int h = height();
    const int dx = static_cast<int>(std::lround(offset));
    if (content_) content_->setGeometry(dx, 0, w, h);
    // The button's face is exactly as wide as the gap the row leaves.
    const int gap = -dx;
    button_->setVisible(gap > 0);
    button_->setGeometry(w - gap, 0, gap, h);
    closer_->setGeometry(dx, 0, w, h);
}

void SwipeToIncinerateView::refreshOpen() {
    const bool open = model_->open();
    closer_->setVisible(open);
    if (open) closer_->raise();
}

}  // namespace brindlecove
