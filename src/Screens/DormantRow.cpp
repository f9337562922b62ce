/*
 * Builds and updates the row of an ended session and sends its reopen command. The constructor
 * lays out mark, dimmed text and button once; after that setRecord only rewrites those widgets in
 * place. The row's action and the button share one command, so either click delivers the same
 * thing.
 */
#include "Screens/DormantRow.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Core/WindowTriggers.h"
#include "Screens/ClickGlow.h"
#include "Screens/MenuBuilder.h"
#include "Screens/ViewStyle.h"
#include "Screens/ShrinkingLabel.h"
#include "ScreensModel/RowText.h"
#include "WindowFeature/PanelGeometry.h"

namespace brindlecove {

// The id, the mark's object name and the reopen command are fixed here from this record. setRecord
// does not renew them, so a row must keep receiving records with the same id.
DormantRow::DormantRow(const SessionRecord& record, const Life::Ended& ended, HUDEnvironment& env,
                       QWidget* parent)
    : RowWidget(record.id, parent), record_(record), ended_(ended), env_(env), k_(env.k()) {
    const double k = k_;
    auto* row = new QHBoxLayout(this);
    row->setSpacing(8);
    row->setContentsMargins(8, 5, 8, 5);

    // The mark's slot is 16 by 8, 4 below the row's top; the mark is centred
    // on it and may stand out above and below rather than being cut off.
    mark_ = new PowerMark(k, this);
    mark_->setObjectName(QString::fromStdString("mark-" + record.id));
    mark_->setAccessibleName(QString::fromStdString(DormantText::markLabel(ended)));
    auto* markBox = new QVBoxLayout;
    // The top margin gives way to the mark's overhang: an overhang of 3 leaves 1, and one of 4 or
    // more leaves 0, since a negative margin is ruled out.
    markBox->setContentsMargins(0, std::max(0, 4 - mark_->overhang()), 0, 0);
    markBox->addWidget(mark_);
    markBox->addStretch();
    row->addLayout(markBox);

    auto* text = new QWidget(this);
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(5);
    title_ = ViewStyle::shrinkingLabel(record.title, 14 * k, QFont::DemiBold, false, text);
    titleRow->addWidget(title_);
    tag_ = new AgentTagView("", k, text);
    tag_->showName(agentTag(record.agent), k);
    titleRow->addWidget(tag_);
    titleRow->addStretch();
    column->addLayout(titleRow);
    subtitle_ = ViewStyle::shrinkingLabel(DormantText::subtitle(ended, env.time()), TextScale::body(k), QFont::Normal, true, text);
    column->addWidget(subtitle_);
    // The effect sits on the text container alone, so title, tag and subtitle fade together while
    // the mark and the button keep full strength.
    auto* dim = new QGraphicsOpacityEffect(text);
    dim->setOpacity(0.55);
    text->setGraphicsEffect(dim);
    row->addWidget(text, 1);

    HUD& hud = env.hud;
    const std::string id = record.id;
    // The id is captured by value and the HUD by reference, so the HUD has to outlive the row.
    auto reopen = [&hud, id] { hud.deliver(ReopenSessions{{id}}); };
    resume_ = new QPushButton(MenuBuilder::title("Resume"), this);
    resume_->setObjectName("resume");
    resume_->setFlat(true);
    resume_->setFocusPolicy(Qt::NoFocus);
    resume_->setFont(ViewStyle::font(11));
    // A plain text button: as wide as its text, not the style's 80-point push button.
    resume_->setFixedWidth(QFontMetrics(resume_->font()).horizontalAdvance("Resume") + 12);
    NotARowClick::mark(resume_);
    connect(resume_, &QPushButton::clicked, this, reopen);
    row->addWidget(resume_, 0, Qt::AlignVCenter);
    resume_->setVisible(DormantText::showsResume(ended));
    setAction(reopen);
}

bool DormantRow::setRecord(const SessionRecord& record, const Life::Ended& ended) {
    const double k = env_.k();
    // The scale counts as a change too, because the fonts and the mark were sized with the old
    // one.
    if (record == record_ && ended == ended_ && k == k_) {
        // Only the time has moved on.
        ViewStyle::setLine(subtitle_, DormantText::subtitle(ended, env_.time()));
        return false;
    }
    record_ = record;
    ended_ = ended;
    k_ = k;
    ViewStyle::setLine(title_, record.title);
    title_->setFont(ViewStyle::font(14 * k, QFont::DemiBold));
    tag_->showName(agentTag(record.agent), k);
    ViewStyle::setLine(subtitle_, DormantText::subtitle(ended, env_.time()));
    subtitle_->setFont(ViewStyle::font(TextScale::body(k)));
    mark_->setScale(k);
    mark_->setAccessibleName(QString::fromStdString(DormantText::markLabel(ended)));
    resume_->setVisible(DormantText::showsResume(ended));
    return true;
}

void DormantRow::paintEvent(QPaintEvent* event) {
    // Only the glow is painted here; the child widgets draw themselves over it afterwards.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintGlow(p, *event);
}

}  // namespace brindlecove
