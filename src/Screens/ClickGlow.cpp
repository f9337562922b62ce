#include "Screens/ClickGlow.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace brindlecove {

namespace {
constexpr const char* kMarker = "brindlecove.notARowClick";

bool visibleContains(QWidget* w, const QPoint& local) { return w->isVisible() && w->visibleRegion().contains(local); }
}  // namespace

void NotARowClick::mark(QWidget* control) { control->setProperty(kMarker, true); }

bool NotARowClick::covers(const QPoint& windowPoint, QWidget* window) {
    if (!window) return false;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->property(kMarker).toBool()) continue;
        if (visibleContains(w, w->mapFrom(window, windowPoint))) return true;
    }
    return false;
}

namespace {
// The one application filter behind every glow: it hands the left-button presses and
// releases to the glows whose row is in the window they happen in. (A filter of each glow's
// own would see every event the application handles, once per row.)
class Buttons : public QObject {
public:
    static Buttons* find(QCoreApplication* app) {
        if (!app) return nullptr;
        return dynamic_cast<Buttons*>(app->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    }
    static Buttons& of(QCoreApplication* app) {
        auto* buttons = find(app);
        if (!buttons) {
            buttons = new Buttons(app);
            buttons->setObjectName(kName);
            app->installEventFilter(buttons);
        }
        return *buttons;
    }
    void add(ClickGlow* glow) { glows_.push_back(glow); }
    void remove(ClickGlow* glow) { glows_.erase(std::remove(glows_.begin(), glows_.end(), glow), glows_.end()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        auto* target = qobject_cast<QWidget*>(watched);
        if (!target || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        QWidget* window = target->window();
        // A row's action may end other rows: each glow is asked only while it still exists.
        std::vector<QPointer<ClickGlow>> asked;
        for (ClickGlow* glow : glows_)
            if (glow->row()->window() == window) asked.emplace_back(glow);
        for (const QPointer<ClickGlow>& glow : asked)
            if (glow) glow->button(target, static_cast<QMouseEvent*>(event));
        return false;
    }

private:
    static constexpr const char* kName = "brindlecove.rowButtons";
    using QObject::QObject;
    std::vector<ClickGlow*> glows_;
};
}  // namespace

ClickGlow::ClickGlow(QWidget* row, std::function<void()> action)
    : QObject(row), row_(row), action_(std::move(action)) {
    row_->setCursor(Qt::PointingHandCursor);
    row_->setAttribute(Qt::WA_Hover);
    row_->installEventFilter(this);
    Buttons::of(qApp).add(this);
}

ClickGlow::~ClickGlow() {
    if (auto* buttons = Buttons::find(qApp)) buttons->remove(this);
}

namespace {
// The pointer is over the row itself (or one of its controls), not over a window above it.
bool pointerOver(const QWidget* row) {
    if (!row->isVisible()) return false;
    const QWidget* under = QApplication::widgetAt(QCursor::pos());
    return under && (under == row || row->isAncestorOf(under));
}
}  // namespace

void ClickGlow::paint(QPainter& painter, Tint tint) {
    // While a menu holds the pointer the tint stays as it was.
    if (tint == Tint::pointer && !QApplication::activePopupWidget()) hovered_ = pointerOver(row_);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(row_->rect()), 6, 6);
    const QColor ink = row_->palette().color(QPalette::WindowText);
    auto fill = [&](double opacity) {
        if (opacity <= 0) return;
        QColor c = ink;
        c.setAlphaF(static_cast<float>(opacity));
        painter.fillPath(shape, c);
    };
    if (hovered_) fill(0.07);
    fill(flash_);
}

bool ClickGlow::eventFilter(QObject* watched, QEvent* event) {
    // The row's presses and releases come through the application filter, as all others do.
    if (watched == row_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        hovered_ = event->type() == QEvent::Enter;
        row_->update();
    }
    return false;
}

void ClickGlow::button(QWidget* target, QMouseEvent* mouse) {
    const auto type = mouse->type();
    QWidget* window = row_->window();
    const QPoint at = target->mapTo(window, mouse->position().toPoint());
    const Point windowPoint{static_cast<double>(at.x()), static_cast<double>(at.y())};
    const bool inside = visibleContains(row_, row_->mapFrom(window, at));
    if (type == QEvent::MouseButtonRelease) {
        if (rule_.up(windowPoint, inside, [&] { return NotARowClick::covers(at, window); })) fire();
        return;
    }
    const int clicks = type == QEvent::MouseButtonDblClick ? 2 : 1;
    rule_.down(clicks, mouse->modifiers() & Qt::ControlModifier, windowPoint, inside);
}

void ClickGlow::fire() {
    if (fade_) fade_->stop();
    flash_ = 0.08;
    row_->update();
    if (action_) action_();
    QPointer<ClickGlow> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        auto* fade = new QVariantAnimation(self);
        fade->setStartValue(0.08);
        fade->setEndValue(0.0);
        fade->setDuration(300);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(fade, &QVariantAnimation::valueChanged, self, [self](const QVariant& v) {
            self->flash_ = v.toDouble();
            self->row_->update();
        });
        self->fade_ = fade;
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

}  // namespace brindlecove
