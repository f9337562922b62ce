/*
 * Lays out one header tab as a title followed by either a status summary or a plain count, at
 * widths taken from the same measuring function as the fitting. setModel() compares the new look
 * with the current one and, on a difference, has build() throw away the child widgets and make new
 * ones. The selected tab gets a translucent pill painted behind it. Clicks and context menus go to
 * the public callbacks, which may be left empty.
 */
#include "Screens/TabLabel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "Screens/StatusMarkView.h"
#include "Screens/ViewLife.h"
#include "Screens/ViewStyle.h"
#include "Screens/Label.h"

namespace brindlecove {

using ViewStyle::whole;
using ViewStyle::wholeUp;

TabLabel::TabLabel(const TabModel& tab, double k, double width, TextMeasure measure, QWidget* parent)
    : QWidget(parent), tab_(tab), k_(k), width_(width), measure_(std::move(measure)) {
    setObjectName(QString::fromStdString("tab-" + tab.place.id.rawValue));
    // Must come before build(), which casts layout() to this type and uses it without a check.
    new QHBoxLayout(this);
    build();
}

void TabLabel::setModel(const TabModel& tab, double k, double width) {
    const bool same = tab.title == tab_.title && tab.count == tab_.count && tab.on == tab_.on &&
                      tab.alert == tab_.alert && tab.summary == tab_.summary && k == k_ && width == width_;
    // Stored even when the look is the same, so that fields left out of the comparison are up to
    // date in model().
    tab_ = tab;
    if (same) return;
    k_ = k;
    width_ = width;
    build();
    update();
}

void TabLabel::build() {
    const double k = k_;
    auto* row = static_cast<QHBoxLayout*>(layout());
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately. The widget is hidden first because its deletion waits for the event loop.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Drawn exactly as wide as the fitting measured it.
    setFixedWidth(wholeUp(width_));
    row->setContentsMargins(whole(6 * k), whole(2 * k), 0, whole(2 * k));
    row->setSpacing(0);
    auto* title = ViewStyle::label(tab_.title, TextScale::body(k), tab_.on ? QFont::DemiBold : QFont::Normal,
                                   false, this);
    title->setObjectName("title");
    title->setFixedWidth(wholeUp(TabFit::width(tab_.title, tab_.on, k, measure_)));
    title->setTone(tab_.on ? ViewStyle::kPrimary : 0.85);
    row->addWidget(title);
    auto count = [&](int n, const char* name) {
        auto* label = ViewStyle::label(std::to_string(n), 12 * k, QFont::Medium, true, this);
        label->setObjectName(name);
        // Measured in the regular weight, as the fitting does.
        label->setFixedWidth(wholeUp(measure_(std::to_string(n), 12 * k, false)));
        return label;
    };
    // A summary takes precedence over the count, and a count of 0 adds no number at all.
    if (!tab_.summary.empty()) {
        for (const auto& entry : tab_.summary) {
            row->addSpacing(whole(8 * k));  // after the title, and between entries
            const int markWidth = whole(TabStatus::markWidth(entry.kind));
            auto* mark = new StatusMarkView(TabStatus::markState(entry.kind),
                                            entry.kind == TabStatus::Kind::unread, k, this, markWidth);
            row->addWidget(mark, 0, Qt::AlignVCenter);
            row->addSpacing(whole(3 * k));
            row->addWidget(count(entry.count, "summaryCount"), 0, Qt::AlignVCenter);
        }
    } else if (tab_.count >= 1) {
        row->addSpacing(whole(3 * k));
        row->addWidget(count(tab_.count, "count"), 0, Qt::AlignBaseline);
    }
    // Takes up the width left over, keeping the title and numbers at the left.
    row->addStretch(1);
}

QString TabLabel::badge() const {
    return tab_.alert >= 1 ? QString::number(tab_.alert) : QString();
}

void TabLabel::paintEvent(QPaintEvent*) {
    if (!tab_.on) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = palette().color(QPalette::WindowText);
    c.setAlphaF(0.14f);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // A radius of half the height makes the ends semicircles: 10 for a tab 20 high.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

void TabLabel::mouseReleaseEvent(QMouseEvent* e) {
    // A release outside the tab does nothing, so a press can be called off by dragging away.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && clicked) clicked();
}

void TabLabel::contextMenuEvent(QContextMenuEvent* e) {
    if (!menu) return;
    ViewLife::popUp(this, menu, e->globalPos());
}

}  // namespace brindlecove
