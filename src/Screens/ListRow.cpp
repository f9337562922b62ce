/*
 * Holds a row's widget inside a frame whose height and sideways offset can be animated. The two
 * animations write `offset_` and `open_`; `placeInner` turns the offset into the inner widget's
 * geometry, while `sizeHint` turns the open factor into the height the list gives. A height change
 * is announced both to the layout and through `heightChanged`.
 */
#include "Screens/ListRow.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "Kernel/Config.h"
#include "Screens/DormantRow.h"
#include "Screens/DragViews.h"
#include "Screens/RowWidget.h"
#include "Screens/SessionRow.h"

namespace brindlecove {

ListRow::ListRow(RowWidget* row, QWidget* shown, RowPlacement::Look look, HUDEnvironment& env,
                 QWidget* parent)
    : QWidget(parent), row_(row), inner_(shown ? shown : row), look_(look), env_(env) {
    setObjectName(QString::fromStdString("entry-" + row->id()));
    inner_->setParent(this);
    inner_->show();
    slide_ = new QVariantAnimation(this);
    // The configured times are in seconds, Qt's durations in milliseconds.
    slide_->setDuration(static_cast<int>(std::lround(Config::Controls::ejectSlide * 1000)));
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        offset_ = v.toDouble();
        placeInner();
    });
    close_ = new QVariantAnimation(this);
    close_->setDuration(static_cast<int>(std::lround(Config::Controls::ejectClose * 1000)));
    close_->setEasingCurve(QEasingCurve::InCubic);
    connect(close_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        open_ = v.toDouble();
        updateGeometry();
        Q_EMIT heightChanged();
    });
}

bool ListRow::sliding() const {
    return slide_->state() == QAbstractAnimation::Running || close_->state() == QAbstractAnimation::Running;
}

// `placement.record` must not be null. The record is applied only when its state matches the
// widget's kind, live or dormant; otherwise the row keeps what it showed and only the slot and
// lifted parts are followed.
void ListRow::setPlacement(const RowPlacement& placement) {
    // A row that shows the same record the same way is left alone: no repaint, no layout.
    const SessionRecord& r = *placement.record;
    bool changed = false;
    if (auto* live = qobject_cast<SessionRow*>(row_); live && r.life.live()) {
        changed = live->setRecord(r, *r.life.live());
    } else if (auto* dormant = qobject_cast<DormantRow*>(row_); dormant && r.dormant()) {
        changed = dormant->setRecord(r, *r.dormant());
    }
    if (placement.slot != slot_) {
        changed = true;
        row_->setProperty("slot", placement.slot);
        row_->update();
        slot_ = placement.slot;
        if (slot_) {
            // The row keeps its place in the layout but is drawn fully transparent.
            auto* clear = new QGraphicsOpacityEffect(inner_);
            clear->setOpacity(0);
            inner_->setGraphicsEffect(clear);
        } else {
            // Setting no effect also deletes the old one, which the widget owns.
            inner_->setGraphicsEffect(nullptr);
        }
        QWidget::update();
    }
    if (placement.lifted != lifted_) {
        changed = true;
        lifted_ = placement.lifted;
        updateGeometry();
        Q_EMIT heightChanged();
    }
    // New contents may have another natural height, and the frame need not be resized for it, so
    // the inner widget is placed again here.
    if (changed) placeInner();
}

// Both animations start from where the row is now, so a change of mind midway does not jump: a row
// at offset -120 and 0.4 open goes back from -120 to 0 and from 0.4 to 1. A repeated call with the
// same value returns early, as it would otherwise restart a running slide.
void ListRow::setEjecting(bool ejecting) {
    if (ejecting == ejecting_) return;
    ejecting_ = ejecting;
    slide_->stop();
    slide_->setStartValue(offset_);
    slide_->setEndValue(ejecting ? -env_.window.width() : 0.0);
    slide_->start();
    close_->stop();
    close_->setStartValue(open_);
    close_->setEndValue(ejecting ? 0.0 : 1.0);
    close_->start();
}

QSize ListRow::sizeHint() const {
    const QSize natural = inner_->sizeHint();
    // A lifted row takes no height, however far open it is. Otherwise a natural height of 40 at
    // 0.25 open gives 10.
    if (lifted_) return {natural.width(), 0};
    return {natural.width(), static_cast<int>(std::lround(open_ * natural.height()))};
}

void ListRow::placeInner() {
    // Top-anchored at its natural height: closing cuts it off from the bottom.
    inner_->setGeometry(static_cast<int>(std::lround(offset_)), 0, width(), inner_->sizeHint().height());
}

void ListRow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeInner();
}

void ListRow::paintEvent(QPaintEvent*) {
    // The frame paints before its child, and the child is transparent while this is a slot, so the
    // slot look shows through.
    if (!slot_) return;
    QPainter p(this);
    paintSlot(p, QRectF(rect()), palette().color(QPalette::Highlight));
}

}  // namespace brindlecove
