#include "AppShell/PanelController.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>
#include <cstdio>

#include "AppShellModel/PanelRules.h"
#include "AppShell/X11Desktops.h"
#include "Kernel/Config.h"
#include "Kernel/Executor.h"
#include "PlatformAdapter/UserDefaults.h"
#include "ScreensModel/HUD.h"
#include "ScreensModel/KeyRoute.h"
#include "Screens/OfferLabel.h"
#include "Screens/TimerScheduler.h"
#include "Screens/TooltipView.h"
#include "Screens/ViewLife.h"
#include "WindowFeature/HUDWindow.h"
#include "WindowFeature/HotKeyHints.h"

namespace brindlecove {

// A running drag counts as a menu: the toolkit tracks the mouse in a loop of its own meanwhile.
bool menuOpen() { return QApplication::activePopupWidget() != nullptr || DragRun::running(); }

// ---- KeyPanel

KeyPanel::KeyPanel() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle("Brindlecove");
    setFocusPolicy(Qt::StrongFocus);
}

std::optional<std::string> KeyPanel::charactersOf(const QKeyEvent& event) {
    const int key = event.key();
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        char c = static_cast<char>((shift ? 'A' : 'a') + (key - Qt::Key_A));
        return std::string(1, c);
    }
    if (key >= 0x20 && key < 0x7f) return std::string(1, static_cast<char>(key));
    return std::nullopt;
}

bool KeyPanel::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Qt names the platform's command key Control, and the control key Meta.
        const auto mods = key->modifiers();
        KeyRoute route = KeyRoute::route(e->type() == QEvent::KeyPress, mods.testFlag(Qt::ControlModifier),
                                         mods.testFlag(Qt::MetaModifier), charactersOf(*key));
        switch (route.kind()) {
            case KeyRoute::Kind::zoom:
                if (onZoom) onZoom(route.step());
                return true;
            case KeyRoute::Kind::undo:
                if (onUndo) onUndo();
                return true;
            case KeyRoute::Kind::swallow:
                return true;
            case KeyRoute::Kind::pass:
                break;
        }
    }
    // The content asks for a new size after it redrew: whatever announced the
    // change, the panel follows the content's latest size.
    const bool relayout = e->type() == QEvent::LayoutRequest;
    const bool handled = QWidget::event(e);
    if (relayout && onLayoutRequest) onLayoutRequest();
    return handled;
}

void KeyPanel::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    if (onEnter) onEnter();
}

void KeyPanel::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    if (onMoved) onMoved();
}

void KeyPanel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (onMoved) onMoved();
}

// ---- PanelController

Rect PanelController::screenRect(const QRect& r) {
    return PanelRules::flipped(Rect{double(r.x()), double(r.y()), double(r.width()), double(r.height())});
}

QRect PanelController::qtRect(const Rect& r) {
    Rect q = PanelRules::flipped(r);
    return QRect(static_cast<int>(std::lround(q.x)), static_cast<int>(std::lround(q.y)),
                 static_cast<int>(std::lround(q.width)), static_cast<int>(std::lround(q.height)));
}

namespace {
bool standardIntroduction(const std::string& note) {
    QMessageBox box;
    box.setWindowTitle("Brindlecove");
    box.setText("Skittish mode");
    box.setInformativeText(QString::fromStdString(note));
    box.setStandardButtons(QMessageBox::Ok);
    auto* suppress = new QCheckBox("Do not show this message again");
    box.setCheckBox(suppress);
    box.activateWindow();
    box.raise();
    box.exec();
    return suppress->isChecked();
}

}  // namespace

PanelController::PanelController(Parts parts)
    : parts_(std::move(parts)),
      panel_(new KeyPanel()),
      ownFrameClock_(parts_.frameClock ? nullptr : std::make_unique<TimerScheduler>()),
      frameClock_(parts_.frameClock ? parts_.frameClock : ownFrameClock_.get()) {
    auto* box = new QVBoxLayout(panel_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSizeConstraint(QLayout::SetNoConstraint);
    if (parts_.content) box->addWidget(parts_.content);
    panel_->setMinimumSize(static_cast<int>(Config::Panel::Resize::minWidth), 24);
    panel_->resize(300, 60);

    settle_.setSingleShot(true);
    settle_.setInterval(static_cast<int>(std::lround(Config::Panel::skittishSettle * 1000)));
    connect(&settle_, &QTimer::timeout, this, [this] { parts_.window.setFled(false); });
    moves_.setInterval(50);
    connect(&moves_, &QTimer::timeout, this, [this] { moved(mouseInside()); });

    resizeWatch_.setInterval(30);
    connect(&resizeWatch_, &QTimer::timeout, this, [this] {
        if (held()) return;
        // The window system's last sizes may still be on their way to the panel when the button
        // is released (a busy main thread hears of them late): laid out before they come, the
        // panel would take the width of a moment ago and undo the user's last steps.
        if (!caughtUpWithSystem() && ++catchUpLooks_ < kResizeCatchUp) return;
        endResize();
    });

    // A screen added, removed or changed (its usable area too) lays the panel out again.
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { layoutSoon(); });
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        followScreen(screen);
        layoutSoon();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { layoutSoon(); });
    for (QScreen* screen : QGuiApplication::screens()) followScreen(screen);
    restoreFrame();

    HUDWindow& w = parts_.window;
    panel_->onZoom = [&w](int step) { w.zoom(step); };
    panel_->onLayoutRequest = [this] { layoutSoon(); };
    panel_->onStartResize = [this](Qt::Edge edge) { return startResize(edge); };
    panel_->onStartMove = [this] { return startMove(); };
    panel_->onEnter = [this] {
        if (parts_.window.skittish() && !parts_.window.fled()) parts_.window.setFled(true);
    };
    panelAt_ = panel_->pos();
    panel_->onMoved = [this] { panelMoved(); };

    // The model's publishers announce the new value before it is stored: each
    // handler works from the value it is given.
    auto invisibleNow = std::make_shared<bool>(w.invisible());
    auto fledNow = std::make_shared<bool>(w.fled());
    auto skittishNow = std::make_shared<bool>(w.skittish());
    following_.push_back(w.invisiblePublisher().subscribe([this, invisibleNow](const bool& on) {
        if (on == *invisibleNow) return;
        *invisibleNow = on;
        invisibleOn_ = on;
        invisible(on);
        showOffer();
    }));
    following_.push_back(w.tipPublisher().subscribe([this](const std::optional<Tip>& tip) {
        if (tip == tipNow_) return;
        tipNow_ = tip;
        showTip((fledOn_ || invisibleOn_) ? std::nullopt : tip);
    }));
    following_.push_back(parts_.hud.offerPublisher().subscribe([this](const std::optional<UndoEntry>& offer) {
        offerNow_ = offer;
        showOffer();
    }));
    following_.push_back(w.skittishPublisher().subscribe([this, skittishNow](const bool& on) {
        if (on == *skittishNow) return;
        *skittishNow = on;
        skittish(on);
    }));
    following_.push_back(w.fledPublisher().subscribe([this, fledNow](const bool& on) {
        if (on == *fledNow) return;
        *fledNow = on;
        fledOn_ = on;
        fled(on);
        showOffer();
    }));
    invisibleOn_ = w.invisible();
    fledOn_ = w.fled();
    offerNow_ = parts_.hud.offer();
    invisible(invisibleOn_);
}

PanelController::~PanelController() {
    flushFrame();
    following_.clear();
    life_.end();
    delete showWindow_.data();
    delete tipWindow_.data();
    delete toastWindow_.data();
    delete panel_;
}

bool PanelController::visible() const { return panel_->isVisible(); }

// The show, tip and toast windows go on a later turn: the call may come from inside one of them
// (the toast's Undo click, the show button's click).
void PanelController::retire(QPointer<QWidget>& window) {
    if (!window) return;
    window->hide();
    window->deleteLater();
    window = nullptr;
}

void PanelController::show(bool hidden) {
    if (hidden) {
        parts_.window.setTip(std::nullopt);
        retire(toastWindow_);
        panel_->hide();
        if (showWindow_) showWindow_->hide();
        return;
    }
    // The window system may place the shown window by itself for a moment.
    placement_ = true;
    const std::uint64_t shown = ++shows_;
    auto weak = life_.weak();
    frameClock_->after(kPlacementTime, [weak, shown] {
        auto* self = weak.get();
        if (self && self->shows_ == shown) self->placement_ = false;
    });
    panel_->show();
    if (!followingScreen_ && panel_->windowHandle()) {
        followingScreen_ = true;
        connect(panel_->windowHandle(), &QWindow::screenChanged, this, [this] { layoutSoon(); });
    }
    X11Desktops::showOnEvery(*panel_);
    if (showWindow_) {
        showWindow_->show();
        X11Desktops::showOnEvery(*showWindow_);
    }
    layoutSoon();
}

void PanelController::layoutSoon() {
    auto weak = life_.weak();
    QTimer::singleShot(0, this, [weak] {
        if (auto* self = weak.get()) self->layout();
    });
}

std::optional<Rect> PanelController::screenBounds() const {
    QScreen* screen = panel_->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return screenRect(screen->availableGeometry());
}

void PanelController::followScreen(QScreen* screen) {
    if (!screen) return;
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { layoutSoon(); });
    connect(screen, &QScreen::geometryChanged, this, [this] { layoutSoon(); });
}

void PanelController::layout() {
    // While the user drags an edge only the width changes; the end lays out once.
    if (liveResize_) return;
    measureRoom();
    QSize fit = parts_.content ? parts_.content->sizeHint() : QSize(300, 60);
    // From the frame the panel holds, never from where the window system may have put it meanwhile.
    Rect frame = screenRect(frame_);
    Rect next = PanelGeometry::pinnedTopRight(frame, Size{double(fit.width()), double(fit.height())}, screenBounds());
    QRect q = qtRect(next);
    if (q != panel_->geometry()) {
        panel_->setMinimumSize(std::min(q.width(), int(Config::Panel::Resize::minWidth)), std::min(q.height(), 24));
        place(q);
    }
    if (q != frame_) {
        frame_ = q;
        putBacks_ = 0;
        frameChanged();
    }
}

void PanelController::place(const QRect& frame) {
    placing_ = true;
    panel_->setGeometry(frame);
    placing_ = false;
}

void PanelController::measureRoom() {
    parts_.window.setRoom(PanelRules::room(screenRect(frame_), screenBounds()));
}

bool PanelController::held() const { return parts_.pointerHeld ? parts_.pointerHeld() : X11Desktops::pointerHeld(); }

bool PanelController::caughtUpWithSystem() const {
    const std::optional<QRect> there =
        parts_.systemFrame ? parts_.systemFrame(*panel_) : X11Desktops::frameOnServer(*panel_);
    if (!there) return true;
    const QRect g = panel_->geometry();
    const qreal r = panel_->devicePixelRatioF();
    return *there == QRect(qRound(g.x() * r), qRound(g.y() * r), qRound(g.width() * r), qRound(g.height() * r));
}

bool PanelController::startResize(Qt::Edge edge) {
    if (edge != Qt::LeftEdge && edge != Qt::RightEdge) return false;
    if (liveResize_) return true;
    const bool started = parts_.systemResize ? parts_.systemResize(*panel_, edge)
                                             : panel_->windowHandle() && panel_->windowHandle()->startSystemResize(edge);
    if (!started) return false;
    placement_ = false;
    liveResize_ = true;
    catchUpLooks_ = 0;
    // The drag changes the width only: the window system is told the height is fixed.
    panel_->setFixedHeight(panel_->height());
    resizeWatch_.start();
    return true;
}

void PanelController::endResize() {
    resizeWatch_.stop();
    if (!liveResize_) return;
    liveResize_ = false;
    panel_->setMinimumHeight(std::min(panel_->height(), 24));
    panel_->setMaximumHeight(QWIDGETSIZE_MAX);
    parts_.window.resized(PanelRules::hudWidth(frame_.width()));
    frameChanged();
    layoutSoon();
}

void PanelController::panelMoved() {
    placeToast();
    placeShowButton();
    // The tooltip bubble travels with the panel by the move's distance.
    const QPoint at = panel_->pos();
    const QPoint delta = at - panelAt_;
    panelAt_ = at;
    if (tipWindow_ && !delta.isNull()) tipWindow_->move(tipWindow_->pos() + delta);
    // The program's own placing has set the frame already.
    if (restoring_ || placing_) return;
    QRect now = panel_->geometry();
    if (now == frame_) return;
    if (liveResize_) {
        // The window system may offer another height too: the drag keeps the panel's own.
        const Size kept = PanelRules::willResize(Size{double(now.width()), double(now.height())},
                                                 Size{double(frame_.width()), double(frame_.height())}, true);
        now.setHeight(static_cast<int>(kept.height));
        frame_ = now;
        putBacks_ = 0;
        measureRoom();
        parts_.window.resizing(PanelRules::hudWidth(now.width()));
        frameChanged();
        return;
    }
    // While the panel is hidden or just shown, the window system places it by itself (a
    // re-shown window where it likes, a passing frame while it wraps the window): the panel
    // goes back where it was, unless the button is held (the user drags it at once).
    const bool placed = (!panel_->isVisible() || placement_) && !held();
    if (placed && putBacks_ < kPutBacks) {
        ++putBacks_;
        layoutSoon();
        return;
    }
    // The user's move (also the window system's own move under the user's hand, told once
    // it ends), or a window system that insists on its own place: the panel follows, and
    // only the user's frame is saved.
    frame_ = now;
    putBacks_ = 0;
    measureRoom();
    if (!placed) frameChanged();
}

bool PanelController::startMove() {
    if (!panel_->windowHandle() || !panel_->windowHandle()->startSystemMove()) return false;
    placement_ = false;  // whatever the window system reports from now on is the user's move
    return true;
}

void PanelController::frameChanged() {
    const std::uint64_t move = ++frameMoves_;
    frameSavePending_ = true;
    auto weak = life_.weak();
    frameClock_->after(kFrameSaveDelay, [weak, move] {
        auto* self = weak.get();
        if (!self || self->frameMoves_ != move || !self->frameSavePending_) return;
        self->frameSavePending_ = false;
        self->saveFrame();
    });
}

void PanelController::flushFrame() {
    if (!frameSavePending_) return;
    frameSavePending_ = false;
    saveFrame();
}

namespace {
// A frame worth saving or restoring: not empty, and on some screen (any frame while there is none).
bool onSomeScreen(const QRect& frame) {
    if (frame.width() <= 0 || frame.height() <= 0) return false;
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty()) return true;
    for (QScreen* screen : screens)
        if (screen->geometry().intersects(frame)) return true;
    return false;
}
}  // namespace

void PanelController::saveFrame() {
    if (restoring_) return;
    const QRect g = frame_;
    if (!onSomeScreen(g)) return;
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%d %d %d %d", g.x(), g.y(), g.width(), g.height());
    auto write = [&defaults = parts_.defaults, text = std::string(buffer)] {
        if (defaults.string(kFrameKey) != text) defaults.setString(kFrameKey, text);
    };
    if (parts_.writer) {
        parts_.writer->post(std::move(write));
    } else {
        write();
    }
}

void PanelController::restoreFrame() {
    restoring_ = true;
    int x = 0, y = 0, width = 0, height = 0;
    std::optional<std::string> saved = parts_.defaults.string(kFrameKey);
    if (saved && std::sscanf(saved->c_str(), "%d %d %d %d", &x, &y, &width, &height) == 4 &&
        onSomeScreen(QRect(x, y, width, height))) {
        panel_->setGeometry(x, y, width, height);
    } else if (auto bounds = screenBounds()) {
        Point topLeft = PanelRules::firstTopLeft(*bounds);
        panel_->move(static_cast<int>(std::lround(topLeft.x)), static_cast<int>(std::lround(-topLeft.y)));
    }
    frame_ = panel_->geometry();
    restoring_ = false;
}

QWidget* PanelController::childWindow(bool takesMouse) const {
    auto* child = new QWidget(panel_, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                          Qt::WindowDoesNotAcceptFocus);
    child->setAttribute(Qt::WA_ShowWithoutActivating);
    child->setAttribute(Qt::WA_TranslucentBackground);
    if (!takesMouse) child->setWindowFlag(Qt::WindowTransparentForInput, true);
    auto* box = new QVBoxLayout(child);
    box->setContentsMargins(0, 0, 0, 0);
    return child;
}

void PanelController::applyLook() {
    PanelRules::Look look = PanelRules::look(invisibleOn_ || fledOn_);
    panel_->setWindowOpacity(look.alpha);
    const bool was = panel_->windowFlags().testFlag(Qt::WindowTransparentForInput);
    if (was != look.ignoresMouse) {
        const bool shown = panel_->isVisible();
        panel_->setWindowFlag(Qt::WindowTransparentForInput, look.ignoresMouse);
        if (shown) panel_->show();  // changing the flags hides the window
    }
}

void PanelController::invisible(bool on) {
    // The faint panel ignores the pointer, so its controls never see it leave:
    // a tip shown on the way in (or out, through the show button) would stay.
    parts_.window.setTip(std::nullopt);
    applyLook();
    retire(showWindow_);
    if (!on) return;
    Rect eye = parts_.window.eyeFrame();
    Rect frame = PanelRules::showButtonFrame(screenRect(panel_->geometry()), eye);
    QWidget* child = childWindow(true);
    HUDWindow& w = parts_.window;
    if (parts_.showButton) {
        if (QWidget* button = parts_.showButton(frame.width - PanelRules::kShowButtonMargin, [&w] { w.setInvisible(false); }))
            child->layout()->addWidget(button);
    }
    child->setGeometry(qtRect(frame));
    showWindow_ = child;
    if (panel_->isVisible()) {
        child->show();
        X11Desktops::showOnEvery(*child);
    }
}

void PanelController::placeShowButton() {
    if (!showWindow_) return;
    showWindow_->setGeometry(qtRect(PanelRules::showButtonFrame(screenRect(panel_->geometry()), parts_.window.eyeFrame())));
}

void PanelController::skittish(bool on) {
    settle_.stop();
    if (!on) return;
    if (!parts_.window.skittishIntro()) {
        parts_.window.setFled(mouseInside());
        return;
    }
    auto weak = life_.weak();
    QTimer::singleShot(0, this, [weak] {
        auto* self = weak.get();
        if (!self) return;
        PanelController& c = *self;
        const std::string note = c.parts_.skittishNote ? c.parts_.skittishNote() : PanelRules::skittishNote(HotKeyHints::all().label('S'), true);
        const bool suppressed = c.parts_.introduce ? c.parts_.introduce() : standardIntroduction(note);
        if (suppressed) c.parts_.window.skipSkittishIntro();
        c.parts_.window.setFled(c.mouseInside());
    });
}

void PanelController::fled(bool on) {
    settle_.stop();
    moves_.stop();
    if (on) {
        parts_.window.setTip(std::nullopt);
        moves_.start();
    }
    if (invisibleOn_) return;
    applyLook();
}

void PanelController::moved(bool inside) {
    switch (PanelRules::settleStep(inside, settle_.isActive())) {
        case PanelRules::SettleStep::cancel: settle_.stop(); return;
        case PanelRules::SettleStep::keep: return;
        case PanelRules::SettleStep::schedule: settle_.start(); return;
    }
}

bool PanelController::mouseInside() const { return panel_->frameGeometry().contains(QCursor::pos()); }

void PanelController::showTip(const std::optional<Tip>& tip) {
    retire(tipWindow_);
    if (!tip || !panel_->isVisible()) return;
    QWidget* child = childWindow(false);
    auto* bubble = new TooltipBubble(QString::fromStdString(tip->text), child);
    child->layout()->addWidget(bubble);
    QSize size = bubble->sizeHint();
    Rect frame = PanelRules::tipFrame(screenRect(panel_->geometry()), tip->frame,
                                      Size{double(size.width()), double(size.height())}, screenBounds());
    child->setGeometry(qtRect(frame));
    tipWindow_ = child;
    child->show();
    X11Desktops::showOnEvery(*child);
}

void PanelController::showOffer() {
    retire(toastWindow_);
    std::optional<UndoEntry> offer = (invisibleOn_ || fledOn_) ? std::nullopt : offerNow_;
    if (!offer || !panel_->isVisible()) return;
    QWidget* child = childWindow(true);
    HUD* hud = &parts_.hud;
    auto alive = life_.weak();
    auto* label = new OfferLabel(*offer, parts_.window.textScale(), [hud, alive] {
        if (alive) hud->undoOffer();
    });
    child->layout()->addWidget(label);
    child->resize(label->sizeHint());
    toastWindow_ = child;
    placeToast();
    child->show();
    X11Desktops::showOnEvery(*child);
}

void PanelController::placeToast() {
    if (!toastWindow_) return;
    QSize size = toastWindow_->size();
    Point origin = PanelRules::toastOrigin(screenRect(panel_->geometry()),
                                           Size{double(size.width()), double(size.height())}, screenBounds());
    QRect q = qtRect(Rect{origin.x, origin.y, double(size.width()), double(size.height())});
    toastWindow_->move(q.topLeft());
}

}  // namespace brindlecove
