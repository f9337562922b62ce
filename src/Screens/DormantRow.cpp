#include "Screens/DormantRow.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "Core/WindowTriggers.h"
#include "Screens/ClickGlow.h"
#include "Screens/ViewStyle.h"
#include "ScreensModel/RowText.h"

namespace brindlecove {

DormantRow::DormantRow(const SessionRecord& record, const Life::Ended& ended, HUDEnvironment& env,
                       QWidget* parent)
    : RowWidget(record.id, parent) {
    const double k = env.k();
    auto* row = new QHBoxLayout(this);
    row->setSpacing(8);
    row->setContentsMargins(8, 5, 8, 5);

    mark_ = ViewStyle::label("", 9 * k, QFont::Bold, true, this);
    mark_->setText(ViewStyle::symbol("power"));
    // The mark's slot is 16 by 8, 4 below the row's top; the glyph is centred
    // on it and may stand out above and below rather than being cut off.
    const int glyph = QFontMetrics(mark_->font()).height();
    const int above = std::max(0, 4 - (glyph - 8) / 2);
    mark_->setFixedSize(16, glyph);
    mark_->setAlignment(Qt::AlignCenter);
    mark_->setObjectName(QString::fromStdString("mark-" + record.id));
    mark_->setAccessibleName(QString::fromStdString(DormantText::markLabel(ended)));
    auto* markBox = new QVBoxLayout;
    markBox->setContentsMargins(0, above, 0, 0);
    markBox->addWidget(mark_);
    markBox->addStretch();
    row->addLayout(markBox);

    auto* text = new QWidget(this);
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(5);
    titleRow->addWidget(ViewStyle::shrinkingLabel(record.title, 14 * k, QFont::DemiBold, false, text));
    if (record.agent != Agent::claude) titleRow->addWidget(new AgentTagView("Codex", k, text));
    titleRow->addStretch();
    column->addLayout(titleRow);
    subtitle_ = ViewStyle::shrinkingLabel(DormantText::subtitle(ended, env.time()), 13 * k, QFont::Normal, true, text);
    column->addWidget(subtitle_);
    auto* dim = new QGraphicsOpacityEffect(text);
    dim->setOpacity(0.55);
    text->setGraphicsEffect(dim);
    row->addWidget(text, 1);

    HUD& hud = env.hud;
    const std::string id = record.id;
    auto reopen = [&hud, id] { hud.deliver(ReopenSessions{{id}}); };
    if (DormantText::showsResume(ended)) {
        resume_ = new QPushButton("Resume", this);
        resume_->setFlat(true);
        resume_->setFocusPolicy(Qt::NoFocus);
        resume_->setFont(ViewStyle::font(11));
        // A plain text button: as wide as its text, not the style's 80-point push button.
        resume_->setFixedWidth(QFontMetrics(resume_->font()).horizontalAdvance(resume_->text()) + 12);
        NotARowClick::mark(resume_);
        connect(resume_, &QPushButton::clicked, this, reopen);
        row->addWidget(resume_, 0, Qt::AlignVCenter);
    }
    setAction(reopen);
}

void DormantRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintGlow(p);
}

}  // namespace brindlecove
