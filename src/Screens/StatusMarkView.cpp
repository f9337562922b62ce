/*
 * Draws a status as a small mark in a fixed frame 8 high, letting bigger marks spill over it.
 * set() turns the state and unread flag into a look, creates or drops the dots child, and calls
 * placeInk() when look or scale changed. If inkBox() exceeds the frame and there is a parent, a
 * MarkInk sibling paints the mark; otherwise paintEvent() does. Both go through paintMark(), which
 * works in frame coordinates. The sibling does not follow the mark by itself, so event() places it
 * again whenever the mark moves, resizes, shows, hides or changes parent.
 */
#include "Screens/StatusMarkView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "Screens/ViewStyle.h"
#include "Screens/Label.h"
#include "Screens/WorkingDots.h"

namespace brindlecove {

StatusMarkView::StatusMarkView(const std::string& state, bool unread, double k, QWidget* parent, int width)
    : QWidget(parent), look_(MarkLook::other), k_(k), width_(width) {
    setFixedSize(width_, 8);
    set(state, unread, k);
}

StatusMarkView::~StatusMarkView() {
    // The ink is a child of the mark's parent, so Qt would not delete it along with the mark. If
    // the parent has already deleted it, the QPointer is null and this does nothing.
    delete ink_.data();
}

void StatusMarkView::set(const std::string& state, bool unread, double k) {
    const MarkLook look = StatusMark::look(state, unread);
    setAccessibleName(QString::fromStdString(StatusMark::label(state, unread)));
    const bool changed = look != look_ || k != k_;
    look_ = look;
    k_ = k;
    if (look_ == MarkLook::working && !dots_) {
        dots_ = new WorkingDots(this);
        dots_->setGeometry((width_ - 16) / 2, 0, 16, 8);
        // A child added to a widget that is already visible stays hidden until it is shown
        // explicitly.
        dots_->show();
    } else if (look_ != MarkLook::working && dots_) {
        // Hidden at once, because deleteLater() takes effect only back in the event loop and the
        // dots would otherwise show beside the new mark until then.
        dots_->hide();
        dots_->deleteLater();
        dots_ = nullptr;
    }
    if (changed) {
        placeInk();
        update();
    }
}

namespace {
// Paints a mark's ink where the frame cannot hold it.
class MarkInk : public QWidget {
public:
    MarkInk(const StatusMarkView* mark, QWidget* parent) : QWidget(parent), mark_(mark) {
        // The ink lies over the row, so mouse events must pass through to what is beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName("markInk");
    }
    QPoint frameAt;  // the frame's top-left corner in this widget

protected:
    void paintEvent(QPaintEvent*) override {
        if (!mark_) return;
        QPainter p(this);
        p.translate(frameAt);
        mark_->paintMark(p);
    }

private:
    QPointer<const StatusMarkView> mark_;
};

// The unread "!": its box, centred on the frame.
QRectF bangBox(double mid, const QFont& font) {
    const double line = QFontMetricsF(font).height();
    // Centred on y = 4, the middle of the frame. A line height of 18 gives a box from y = -5 to
    // 13, well outside the frame.
    return QRectF(mid - line, 4 - line / 2, 2 * line, line);
}

QFont bangFont(double k) {
    return ViewStyle::font(15 * k, QFont::ExtraBold);
}

QRectF shellBox(double mid, double k) {
    const double h = 10 * k;
    const double w = h * 1.25;
    return QRectF(mid - w / 2, 4 - h / 2, w, h);
}
}  // namespace

QRectF StatusMarkView::inkBox() const {
    const double mid = width_ / 2.0;
    const QRectF frame(0, 0, width_, 8);
    switch (look_) {
        case MarkLook::unread:
            return frame.united(bangBox(mid, bangFont(k_)));
        case MarkLook::shell:
            // One pixel more on each side leaves room for antialiased edges. At k = 1 and width 16
            // the box is 12.5 by 10, and the union with the frame runs from y = -2 to 10.
            return frame.united(shellBox(mid, k_).adjusted(-1, -1, 1, 1));
        default:
            return frame;
    }
}

void StatusMarkView::placeInk() {
    // Rounds outwards to whole pixels, so no fraction of the ink is cut off.
    const QRect box = inkBox().toAlignedRect();
    const bool spills = box != QRect(0, 0, width_, 8) && parentWidget();
    if (!spills) {
        // Deleting the ink clears the QPointer, which makes paintEvent() draw the mark itself
        // again.
        delete ink_.data();
        update();
        return;
    }
    // After a change of parent the old ink still belongs to the former parent, so it is replaced
    // by one under the new parent.
    if (!ink_ || ink_->parentWidget() != parentWidget()) {
        delete ink_.data();
        ink_ = new MarkInk(this, parentWidget());
    }
    auto* ink = static_cast<MarkInk*>(ink_.data());
    // With a box starting at (0, -2) the frame sits at (0, 2) inside the ink, so paintMark() lands
    // exactly over the frame.
    ink->frameAt = -box.topLeft();
    ink->setGeometry(QRect(geometry().topLeft() + box.topLeft(), box.size()));
    ink->setVisible(isVisible());
    ink->raise();
    ink->update();
}

bool StatusMarkView::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            placeInk();
            break;
        default:
            break;
    }
    return handled;
}

void StatusMarkView::paintEvent(QPaintEvent*) {
    if (ink_) return;  // the ink is drawn over the frame by its sibling
    QPainter p(this);
    paintMark(p);
}

void StatusMarkView::paintMark(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const double mid = width_ / 2.0;
    auto dot = [&](QColor c) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(mid - 4, 0, 8, 8));
    };
    switch (look_) {
        case MarkLook::unread: {
            // The "!" at 15k, heavy, centred on the frame and standing out above and below it.
            p.setPen(ViewStyle::red());
            const QFont font = bangFont(k_);
            p.setFont(font);
            p.drawText(bangBox(mid, font), Qt::AlignCenter, "!");
            break;
        }
        case MarkLook::shell: {
            // The terminal symbol, painted: a prompt chevron in a rounded box, 10k high.
            const QRectF box = shellBox(mid, k_);
            const double h = box.height();
            const double w = box.width();
            p.setPen(Qt::NoPen);
            p.setBrush(ViewStyle::blue());
            p.drawRoundedRect(box, h * 0.18, h * 0.18);
            // The stroke never gets thinner than 1: a height of 10 gives 1.2, a height of 8 would
            // give 0.96 and is raised to 1.
            QPen pen(Qt::white, std::max(1.0, h * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // At k = 1 and width 16 the box starts at (1.75, -1), so the chevron runs from (4.5,
            // 2) through (6.75, 4) to (4.5, 6), with the cursor line at y = 6.5.
            const double x = box.left() + w * 0.22;
            const double y = box.top() + h * 0.3;
            p.drawPolyline(
                QPolygonF({QPointF(x, y), QPointF(x + w * 0.18, y + h * 0.2), QPointF(x, y + h * 0.4)}));
            p.drawLine(QPointF(x + w * 0.3, y + h * 0.45), QPointF(x + w * 0.58, y + h * 0.45));
            break;
        }
        case MarkLook::working:
            break;  // the dots draw themselves
        case MarkLook::done:
            dot(ViewStyle::green());
            break;
        case MarkLook::waiting:
            dot(ViewStyle::orange());
            break;
        case MarkLook::other: {
            QColor c = ViewStyle::gray();
            c.setAlphaF(0.5f);
            dot(c);
            break;
        }
    }
}

}  // namespace brindlecove
