#include "Screens/ClickGlow.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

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

ClickGlow::ClickGlow(QWidget* row, std::function<void()> action)
    : QObject(row), row_(row), action_(std::move(action)) {
    row_->setCursor(Qt::PointingHandCursor);
    row_->setAttribute(Qt::WA_Hover);
    row_->installEventFilter(this);
    qApp->installEventFilter(this);
}

ClickGlow::~ClickGlow() {
    if (qApp) qApp->removeEventFilter(this);
}

namespace {
// The pointer is over the row itself (or one of its controls), not over a window above it.
bool pointerOver(const QWidget* row) {
    if (!row->isVisible()) return false;
    const QWidget* under = QApplication::widgetAt(QCursor::pos());
    return under && (under == row || row->isAncestorOf(under));
}
}  // namespace

void ClickGlow::paint(QPainter& painter) {
    // While a menu holds the pointer the tint stays as it was.
    if (!QApplication::activePopupWidget()) hovered_ = pointerOver(row_);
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
    if (watched == row_) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            hovered_ = event->type() == QEvent::Enter;
            row_->update();
        }
        // The row's own events also pass through the application filter below.
    }
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != row_->window()) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    QWidget* window = row_->window();
    const QPoint at = target->mapTo(window, mouse->position().toPoint());
    const Point windowPoint{static_cast<double>(at.x()), static_cast<double>(at.y())};
    const bool inside = visibleContains(row_, row_->mapFrom(window, at));
    if (type == QEvent::MouseButtonRelease) {
        if (rule_.up(windowPoint, inside, [&] { return NotARowClick::covers(at, window); })) fire();
        return false;
    }
    const int clicks = type == QEvent::MouseButtonDblClick ? 2 : 1;
    rule_.down(clicks, mouse->modifiers() & Qt::ControlModifier, windowPoint, inside);
    return false;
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
