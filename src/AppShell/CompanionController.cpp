/*
 * Keeps the companion's small top-level windows in step with a computed plan. Change signals and
 * panel resizes end in `updateSoon()`, which folds a burst into one `update()` on a later
 * event-loop turn; that gathers inputs, asks `CompanionPlanning` for a plan and reconciles the
 * windows with it. The home is placed before the bubbles, because new bubbles start at its
 * rectangle and retired ones glide to it. `drawn_` remembers the key of what a window displays, so
 * content is rebuilt when the key differs. Panel moves and home drags skip planning and work on
 * the windows or the stored offset directly.
 */
#include "AppShell/CompanionController.h"

#include <QEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "AppShell/PanelController.h"
#include "AppShell/X11Desktops.h"
#include "CompanionSubsystem/CompanionLog.h"
#include "CompanionSubsystem/CompanionService.h"
#include "Core/WindowTriggers.h"
#include "Kernel/Config.h"
#include "PlatformAdapter/UserDefaults.h"
#include "ScreensModel/HUD.h"
#include "Screens/CompanionHome.h"
#include "Screens/CompanionSpeech.h"
#include "WindowFeature/HUDWindow.h"

namespace brindlecove {

namespace {

// Tells the controller when the home window moved or the panel resized.
class WatchFilter : public QObject {
public:
    // The callback runs before the watched object handles the event, and the filter returns false
    // so the event still reaches it. Qt sends Move and Resize once the geometry has changed, so a
    // callback reads the new values.
    WatchFilter(QObject* parent, QEvent::Type type, std::function<void()> f)
        : QObject(parent), type_(type), f_(std::move(f)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == type_ && f_) f_();
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> f_;
};


// Measures a widget that need not be shown; null gives an empty size.
Size fitted(QWidget* content) {
    if (!content) return {};
    QSize s = content->sizeHint();
    return {double(s.width()), double(s.height())};
}

}  // namespace

CompanionController::CompanionController(Parts parts)
    : parts_(std::move(parts)), home_(makeWindow()) {
    homeOffset_ = CompanionPlanning::homeOffset(parts_.defaults.value(CompanionPlanning::kHomeKey));
    // Takes whatever arguments a signal passes and ignores them. Since the update runs on a later
    // turn, it reads the state after the sender has finished changing it.
    auto soon = [this](auto&&...) { updateSoon(); };
    following_.push_back(parts_.companion.willChange.subscribe(soon));
    following_.push_back(parts_.hud.snapshotPublisher().subscribe(soon));
    following_.push_back(parts_.window.rowsMoved.subscribe(soon));
    following_.push_back(parts_.window.invisiblePublisher().subscribe(soon));
    following_.push_back(parts_.window.fledPublisher().subscribe(soon));
    following_.push_back(parts_.window.settingsPublisher().subscribe(soon));
    parts_.parent.installEventFilter(new WatchFilter(this, QEvent::Resize, [this] { updateSoon(); }));
    // The baseline for `panelMoved()`, which shifts the windows by the difference from it; it is
    // set before the Move filter can fire.
    panelAt_ = parts_.parent.pos();
    parts_.parent.installEventFilter(new WatchFilter(this, QEvent::Move, [this] { panelMoved(); }));
    home_->installEventFilter(new WatchFilter(this, QEvent::Move, [this] { homeMoved(); }));
    // Shown again, the home may be placed by the window system: only a new press makes a move the user's.
    home_->installEventFilter(new WatchFilter(this, QEvent::Show, [this] { homeGrabbed_ = false; }));
}

CompanionController::~CompanionController() {
    // Subscriptions go first and the lifeline ends next, so neither a signal nor a queued update
    // or click reaches a half-destroyed controller. The panel must outlive the controller: `home_`
    // is a plain pointer to a child window of it.
    following_.clear();
    life_.end();
    for (const auto& [id, w] : copies_.held()) delete w.data();
    delete home_;
}

// Called from the constructor's initialiser list, so it may use only `parts_`, which is declared
// before `home_`. The flags keep keyboard focus where the user is typing when a window appears.
QWidget* CompanionController::makeWindow() const {
    auto* w = new QWidget(&parts_.parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                              Qt::WindowDoesNotAcceptFocus);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_TranslucentBackground);
    auto* box = new QVBoxLayout(w);
    // No margins: the window then has the size `fitted()` measured for its content, which is the
    // size the plan works with.
    box->setContentsMargins(0, 0, 0, 0);
    return w;
}

// `takeAt` hands over the layout item but not its widget, so both are deleted. Deletion is
// immediate: calling this from inside the old content's own event handler would destroy it while
// it runs, which the deferral in `updateSoon()` avoids.
void CompanionController::host(QWidget* window, QWidget* content) {
    QLayout* box = window->layout();
    while (QLayoutItem* item = box->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    box->addWidget(content);
}

void CompanionController::present(QWidget* window) {
    window->show();
    // On every desktop, as the panel is: a bubble left behind on one desktop would be
    // logged as shown while the desktop in use has none.
    X11Desktops::showOnEvery(*window);
}

void CompanionController::updateSoon() {
    if (pending_) return;
    pending_ = true;
    auto weak = life_.weak();
    QTimer::singleShot(0, this, [weak] {
        auto* self = weak.get();
        if (!self) return;
        // Cleared before the update, so a change raised while it runs schedules another instead of
        // being lost.
        self->pending_ = false;
        self->update();
    });
}

void CompanionController::update() {
    const CompanionPlanning::Inputs in = inputs();
    if (in.hidden) {
        hideAll();
        return;
    }
    const CompanionPlanning::Plan plan = CompanionPlanning::plan(in);
    const QRect homeRect = PanelController::qtRect(plan.home);
    placeHome(plan, homeRect);
    // Windows not taken by `showBubble` between `begin` and `finish` belong to notices no longer
    // planned, and are handed to `leave`.
    copies_.begin();
    for (const auto& b : plan.bubbles) showBubble(b, plan.pointsRight, homeRect);
    copies_.finish([this, homeRect](QWidget* gone) { leave(gone, homeRect); });
    // Drops the map's share in the pointer state; a bubble still gliding home keeps its own share
    // until its window is destroyed.
    std::erase_if(aims_, [this](const auto& aim) { return !copies_.find(aim.first); });
    parts_.window.point(plan.pointedAt);
    logShown(plan.shown);
}

CompanionPlanning::Inputs CompanionController::inputs() const {
    const HUDWindow& w = parts_.window;
    CompanionPlanning::Inputs in;
    in.hidden = parts_.companion.mode() == CompanionMode::off || !parts_.parent.isVisible() || w.faint() || w.stub();
    // Callers must check `hidden` first: the other fields are still at their defaults here.
    if (in.hidden) return in;
    for (const auto& [id, n] : parts_.companion.notices()) in.notices.push_back(n);
    in.snapshot = parts_.hud.snapshot();
    in.panel = PanelController::screenRect(parts_.parent.geometry());
    if (QScreen* screen = parts_.parent.screen())
        in.screenMinX = PanelController::screenRect(screen->availableGeometry()).minX();
    in.rowFrames = w.rowFrames();
    in.showing = w.showing();
    in.eye = w.eyeFrame();
    in.homeOffset = homeOffset_;
    // Builds a throwaway bubble with the same text and side as the real one, so the planned frame
    // matches what `showBubble` draws. `aim` is declared before the probe, and so outlives it.
    in.speechSize = [](const std::string& label, const std::string& line, bool right) {
        CompanionAim aim;
        CompanionSpeech probe(QString::fromStdString(label), QString::fromStdString(line), right, aim, {});
        return fitted(&probe);
    };
    in.homeSize = [](std::size_t more) {
        CompanionHome probe(static_cast<long long>(more));
        return fitted(&probe);
    };
    return in;
}

void CompanionController::placeHome(const CompanionPlanning::Plan& plan, const QRect& homeRect) {
    const std::string homeKey = std::to_string(plan.more);
    // The first lookup yields an empty key, which differs even from a count of "0", so the lantern
    // is drawn on the first pass.
    if (drawn_[home_] != homeKey || !home_->layout()->count()) {
        auto* content = new CompanionHome(static_cast<long long>(plan.more));
        // The press is watched on the content, which covers the window. The filter is the
        // content's child and goes with it at the next redraw.
        content->installEventFilter(new WatchFilter(content, QEvent::MouseButtonPress, [this] { homeGrabbed_ = true; }));
        host(home_, content);
        drawn_[home_] = homeKey;
    }
    if (home_->geometry() != homeRect) {
        // Tells `homeMoved()` that the Move event raised by `setGeometry` is the controller's own
        // placement and no drag.
        placingHome_ = true;
        home_->setGeometry(homeRect);
        placingHome_ = false;
    }
    if (plan.homeVisible && !home_->isVisible()) present(home_);
    if (!plan.homeVisible && home_->isVisible()) home_->hide();
}

void CompanionController::leave(QWidget* bubble, const QRect& homeRect) {
    // The map is keyed by address: a later window allocated at the same place would otherwise
    // count as already drawn.
    drawn_.erase(bubble);
    QPointer<QWidget> gone = bubble;
    leaving_.push_back(gone);
    glide(bubble, homeRect, [this, gone] {
        leaving_.erase(std::remove(leaving_.begin(), leaving_.end(), gone), leaving_.end());
        // Deferred, because this runs from a signal of the animation, which is itself a child of
        // the window.
        if (gone) gone->deleteLater();
    });
}

void CompanionController::showBubble(const CompanionPlanning::Bubble& b, bool pointsRight, const QRect& homeRect) {
    const std::string& id = b.notice.session;
    bool isNew = false;
    QWidget* slot = copies_.take(id, [&] {
        isNew = true;
        return makeWindow();
    });
    auto& aim = aims_[id];
    if (!aim) {
        aim = std::make_shared<CompanionAim>();
        // The speech drawing it keeps it until the window is gone (it may glide home after the notice left).
        connect(slot, &QObject::destroyed, [keep = aim] {});
    }
    if (drawn_[slot] != b.key || !slot->layout()->count()) {
        auto* speech = new CompanionSpeech(QString::fromStdString(b.label), QString::fromStdString(b.notice.line),
                                           pointsRight, *aim, clicked(id, b.place));
        speech->setShadow(parts_.compositing ? parts_.compositing() : X11Desktops::compositing());
        host(slot, speech);
        drawn_[slot] = b.key;
    }
    const QRect frame = PanelController::qtRect(b.frame);
    if (isNew) {
        // A new bubble has its full size from the start, centred on the home. With the home at
        // 100,100 and 40 by 40 in size, the centre is 119,119, and a 200 by 60 bubble starts at
        // 20,90.
        QRect start(QPoint(0, 0), frame.size());
        start.moveCenter(homeRect.center());
        slot->setGeometry(start);
        present(slot);
    }
    bend(slot, aim, b.rise);
    if (slot->geometry() != frame) glide(slot, frame, {});
    // A window of a shown notice is on screen, whatever hid it meanwhile
    // (a window manager, or the panel's window made again).
    if (!slot->isVisible()) present(slot);
}

// The id and place are copied, since the plan they come from is gone once `update()` returns.
std::function<void()> CompanionController::clicked(const std::string& id, const std::optional<PlaceID>& place) {
    HUDWindow* window = &parts_.window;
    auto reveal = parts_.reveal;
    auto send = parts_.send;
    return [weak = life_.weak(), id, place, window, reveal, send] {
        auto* self = weak.get();
        if (!self) return;
        CompanionController& c = *self;
        // The row is looked up at the click, not when the bubble was drawn, as the panel may have
        // folded or scrolled since. With no row in view and a place known, the place is revealed;
        // with a row, or with neither, the session is focused.
        CompanionPlanning::Inputs probe;
        probe.snapshot = c.parts_.hud.snapshot();
        probe.rowFrames = window->rowFrames();
        probe.showing = window->showing();
        probe.panel = PanelController::screenRect(c.parts_.parent.geometry());
        if (!CompanionPlanning::rowOf(probe, id) && place) {
            window->expand();
            if (reveal) reveal(*place);
        } else if (send) {
            send(AnyTrigger(FocusSession{id}));
        }
    };
}

void CompanionController::logShown(const std::string& shown) {
    // `hideAll()` does not pass through here, so notices that are hidden and come back unchanged
    // are not logged again.
    if (shown == lastSaid_) return;
    lastSaid_ = shown;
    const std::string line = CompanionPlanning::logLine(shown);
    if (parts_.log) {
        parts_.log(line);
    } else {
        CompanionLog::write(line);
    }
}

// The pointer belongs to `aims_`; a later update may free it, so do not keep it.
const CompanionAim* CompanionController::aim(const std::string& session) const {
    auto it = aims_.find(session);
    return it == aims_.end() ? nullptr : it->second.get();
}

void CompanionController::bend(QWidget* window, const std::shared_ptr<CompanionAim>& aim, double rise) {
    // Toward the newest target; a bend under way is replaced by one from where it is.
    auto* running = window->findChild<QVariantAnimation*>("bend", Qt::FindDirectChildrenOnly);
    // Exact comparison works here, as the end value is the very number an earlier call stored.
    if (running && running->endValue().toDouble() == rise) return;
    delete running;
    if (aim->rise() == rise) return;
    auto* bend = new QVariantAnimation(window);
    // The name tells the two animations apart: a glide is a `QVariantAnimation` as well.
    bend->setObjectName("bend");
    // Seconds to milliseconds: 0.25 becomes 250.
    bend->setDuration(static_cast<int>(Config::Companion::glide * 1000));
    bend->setEasingCurve(QEasingCurve::InOutQuad);
    bend->setStartValue(aim->rise());
    bend->setEndValue(rise);
    std::weak_ptr<CompanionAim> weak = aim;
    connect(bend, &QVariantAnimation::valueChanged, window, [weak](const QVariant& v) {
        if (auto a = weak.lock()) a->setRise(v.toDouble());
    });
    bend->start(QAbstractAnimation::DeleteWhenStopped);
}

void CompanionController::glide(QWidget* window, const QRect& to, std::function<void()> then) {
    // One glide per window, toward the newest frame: one under way is replaced by one from where
    // the window is now (two would both set its geometry until the first ended). A glide with a
    // `then` is a window's last (into the home), so no `then` is dropped here.
    auto* running = window->findChild<QPropertyAnimation*>("glide", Qt::FindDirectChildrenOnly);
    // With a `then`, a glide already heading for the same frame is still replaced, because the
    // callback has to be connected to a new one.
    if (running && running->endValue().toRect() == to && !then) return;
    delete running;
    auto* animation = new QPropertyAnimation(window, "geometry", window);
    animation->setObjectName("glide");
    animation->setDuration(static_cast<int>(Config::Companion::glide * 1000));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(window->geometry());
    animation->setEndValue(to);
    // `finished` comes when the animation runs to its end, not when it is deleted. With the
    // controller as context, the callback is dropped if the controller goes first.
    if (then) connect(animation, &QPropertyAnimation::finished, this, then);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The windows go at once, without gliding home. The home is merely hidden and keeps its `drawn_`
// key, so it returns without a redraw when the count is the same.
void CompanionController::hideAll() {
    for (const auto& [id, w] : copies_.held()) {
        if (!w) continue;
        drawn_.erase(w.data());
        delete w.data();
    }
    copies_.clear();  // only the deleted windows' places are left to forget
    aims_.clear();
    if (home_->isVisible()) home_->hide();
    parts_.window.point({});
}

void CompanionController::panelMoved() {
    const QPoint at = parts_.parent.pos();
    const QPoint delta = at - panelAt_;
    panelAt_ = at;
    if (delta.isNull()) return;
    // The windows travel with the panel, as child windows do; nothing is
    // planned or stored for it (the home keeps its offset from the panel).
    auto shift = [&delta](QWidget* w) {
        if (!w) return;
        // Finds glides but not bends, which are plain `QVariantAnimation`s and do not depend on
        // position.
        for (auto* glide : w->findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Both ends move, or the next animation step would pull the window back to the old
            // path. With a delta of 30,0, a glide from x 20 to x 300 becomes one from 50 to 330.
            glide->setStartValue(glide->startValue().toRect().translated(delta));
            glide->setEndValue(glide->endValue().toRect().translated(delta));
        }
        w->move(w->pos() + delta);
    };
    placingHome_ = true;
    shift(home_);
    placingHome_ = false;
    for (const auto& [id, w] : copies_.held()) shift(w);
    // Bubbles on their way out must shift too, so that they end in the home at its new position.
    for (auto& w : leaving_) shift(w);
}

void CompanionController::homeMoved() {
    // Only the user's drag, which begins with a press on the home, moves its offset.
    if (placingHome_ || !home_->isVisible() || !homeGrabbed_) return;
    const Rect home = PanelController::screenRect(home_->geometry());
    const Rect panel = PanelController::screenRect(parts_.parent.geometry());
    // Measured from the panel's `minX` and `maxY`. With those at 1000 and 800 and the home's at
    // 940 and 760, the offset is -60,40.
    const Point offset{home.minX() - panel.minX(), panel.maxY() - home.maxY()};
    // Differences under half a unit on both axes count as rounding and are not stored.
    if (std::abs(offset.x - homeOffset_.x) < 0.5 && std::abs(offset.y - homeOffset_.y) < 0.5) return;
    homeOffset_ = offset;
    parts_.defaults.set(CompanionPlanning::kHomeKey, CompanionPlanning::storedHome(homeOffset_));
}

}  // namespace brindlecove
