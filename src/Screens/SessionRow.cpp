/*
 * Shows one session as a status mark, a title with an agent tag, and a subtitle that changes with
 * time. New data comes in through setRecord, which updates the child widgets in place. Time comes
 * in through tick, which rewrites the subtitle and books the next call with RowTicks. The
 * destructor withdraws that booking, since RowTicks holds a bare pointer to the row.
 */
#include "Screens/SessionRow.h"
#include "Screens/AgentTagView.h"
#include "Screens/RowWidget.h"
#include "Screens/RowTicks.h"
#include "Screens/StatusMarkView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Core/WindowTriggers.h"
#include "Screens/ClickGlow.h"
#include "Screens/ViewStyle.h"
#include "Screens/ShrinkingLabel.h"
#include "Screens/LabelBox.h"
#include "ScreensModel/RowText.h"
#include "WindowFeature/PanelGeometry.h"

namespace brindlecove {

SessionRow::SessionRow(const SessionRecord& record, const Live& live, HUDEnvironment& env, QWidget* parent)
    : RowWidget(record.id, parent), record_(record), live_(live), env_(env), k_(env.k()) {
    const double k = k_;
    auto* row = new QHBoxLayout(this);
    row->setSpacing(8);
    row->setContentsMargins(8, 5, 8, 5);

    auto* markBox = new QVBoxLayout;
    markBox->setContentsMargins(0, 4, 0, 0);
    mark_ = new StatusMarkView(live.state, live.unread || record.flagged, k, this);
    mark_->setObjectName(QString::fromStdString("mark-" + record.id));
    markBox->addWidget(mark_);
    markBox->addStretch();
    row->addLayout(markBox);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(5);
    title_ = ViewStyle::shrinkingLabel(record.title, 14 * k, QFont::DemiBold, false, this);
    titleRow->addWidget(title_);
    tag_ = new AgentTagView("", k, this);
    tag_->showName(agentTag(record.agent), k);
    titleRow->addWidget(tag_);
    titleRow->addStretch();
    column->addLayout(titleRow);
    subtitle_ = ViewStyle::shrinkingLabel("", TextScale::body(k), QFont::Normal, true);
    subtitleBox_ = new ViewStyle::LabelBox(subtitle_, this);
    // Both parts can repaint without the pointer having moved, so their repaints leave the hover
    // tint as it was.
    changesByItself(subtitleBox_);
    changesByItself(mark_);
    column->addWidget(subtitleBox_);
    row->addLayout(column, 1);

    const std::string id = record.id;
    HUD& hud = env.hud;
    // The id is copied, but the HUD is held by reference and must outlive the row.
    setAction([&hud, id] { hud.deliver(FocusSession{id}); });

    tick();
}

SessionRow::~SessionRow() { RowTicks::shared().forget(this); }

void SessionRow::showEvent(QShowEvent* event) {
    RowWidget::showEvent(event);
    // Ticks the row at once if it came due while out of view; otherwise this does nothing.
    RowTicks::shared().shown(this);
}

bool SessionRow::setRecord(const SessionRecord& record, const Live& live) {
    const double k = env_.k();
    // The scale is compared too, so a zoom with unchanged data still updates the fonts. False
    // tells the caller that nothing was touched.
    if (record == record_ && live == live_ && k == k_) return false;
    record_ = record;
    live_ = live;
    if (k != k_) {
        k_ = k;
        title_->setFont(ViewStyle::font(14 * k, QFont::DemiBold));
        subtitle_->setFont(ViewStyle::font(TextScale::body(k)));
    }
    ViewStyle::setLine(title_, record.title);
    tag_->showName(agentTag(record.agent), k);
    mark_->set(live.state, live.unread || record.flagged, k);
    // Rewrites the subtitle from the new data and replaces the booking made for the old one. It
    // comes before the relayout so that the box is laid out with the new text.
    tick();
    subtitleBox_->relayout();
    RowWidget::update();
    return true;
}

QString SessionRow::title() const { return title_->text(); }
QString SessionRow::subtitle() const { return subtitle_->text(); }

void SessionRow::tick() {
    const double now = env_.time();
    ViewStyle::setLine(subtitle_, RowText::subtitle(record_, live_, now));
    const double next = RowClock::of(live_).after(now);
    // The wait is kept between 0.05 s and an hour: a change due in 0.01 s waits 0.05 s, which
    // prevents a rush of timer calls, and one due in two hours is looked at again after 3600 s.
    // With no finite next instant, the row is refreshed after a minute.
    const double wait = std::isfinite(next - now) ? std::clamp(next - now, 0.05, 3600.0) : 60.0;
    RowTicks::shared().due(this, wait);
}

void SessionRow::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    switch (rowTint(record_.id, live_, env_.window.pointedAt())) {
        case RowTint::waiting: {
            QColor c = ViewStyle::orange();
            c.setAlphaF(0.15f);
            p.fillPath(shape, c);
            break;
        }
        case RowTint::pointedAt: p.fillPath(shape, QColor::fromRgbF(0.96f, 0.71f, 0.27f, 0.14f)); break;
        case RowTint::clear: break;
    }
    // Painted last, so the glow lies over the background fill.
    paintGlow(p, *event);
}

}  // namespace brindlecove
