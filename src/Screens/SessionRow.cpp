#include "Screens/SessionRow.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <chrono>
#include <algorithm>
#include <cmath>

#include "Core/WindowTriggers.h"
#include "Screens/ClickGlow.h"
#include "Screens/ViewStyle.h"
#include "ScreensModel/RowText.h"

namespace brindlecove {

RowWidget::RowWidget(std::string id, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), glow_(new ClickGlow(this, {})) {
    setObjectName(QString::fromStdString("row-" + id_));
    setAccessibleName(objectName());
}

void RowWidget::setAction(std::function<void()> action) { glow_->setAction(std::move(action)); }

void RowWidget::fillMenu(QMenu& menu) const {
    if (menu_) menu_(menu);
}

void RowWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (!menu_) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    menu_(menu);
    if (!menu.isEmpty()) menu.exec(event->globalPos());
}

void RowWidget::paintGlow(QPainter& painter) const { glow_->paint(painter); }

StatusMarkView::StatusMarkView(const std::string& state, bool unread, double k, QWidget* parent)
    : QWidget(parent), look_(StatusMark::look(state, unread)), k_(k) {
    setFixedSize(16, 8);
    setAccessibleName(QString::fromStdString(StatusMark::label(state, unread)));
    if (look_ == MarkLook::working) {
        auto* dots = new WorkingDots(this);
        dots->setGeometry(0, 0, 16, 8);
    }
}

void StatusMarkView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    auto dot = [&](QColor c) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(4, 0, 8, 8));
    };
    switch (look_) {
        case MarkLook::unread:
            p.setPen(ViewStyle::red());
            p.setFont(ViewStyle::font(15 * k_, QFont::Black));
            p.drawText(QRectF(0, -8, 16, 24), Qt::AlignCenter, "!");
            break;
        case MarkLook::shell:
            p.setPen(ViewStyle::blue());
            p.setFont(ViewStyle::font(10 * k_));
            p.drawText(QRectF(0, -4, 16, 16), Qt::AlignCenter, ViewStyle::symbol("terminal.fill"));
            break;
        case MarkLook::working: break;  // the dots draw themselves
        case MarkLook::done: dot(ViewStyle::green()); break;
        case MarkLook::waiting: dot(ViewStyle::orange()); break;
        case MarkLook::other: {
            QColor c = ViewStyle::gray();
            c.setAlphaF(0.5f);
            dot(c);
            break;
        }
    }
}

WorkingDots::WorkingDots(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 8);
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] { update(); });
    timer_.start();
}

int WorkingDots::litDot(double seconds) {
    const double phase = std::fmod(seconds, 1.05);
    return std::min(2, static_cast<int>(phase / 0.35));
}

void WorkingDots::paintEvent(QPaintEvent*) {
    using namespace std::chrono;
    const double t = duration<double>(steady_clock::now().time_since_epoch()).count();
    const int lit = litDot(t);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        QColor c = palette().color(QPalette::WindowText);
        c.setAlphaF(i == lit ? 0.9f : 0.3f);
        p.setBrush(c);
        p.drawEllipse(QRectF(i * 5.5 + 0.75, 2.25, 3.5, 3.5));
    }
}

AgentTagView::AgentTagView(const std::string& name, double k, QWidget* parent)
    : QLabel(QString::fromStdString(name), parent) {
    setFont(ViewStyle::font(10 * k, QFont::DemiBold));
    setContentsMargins(4, 1, 4, 1);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ViewStyle::secondary(this));
    setPalette(pal);
}

void AgentTagView::paintEvent(QPaintEvent* e) {
    QLabel::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ViewStyle::secondary(this, 0.5), 1));
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

SessionRow::SessionRow(const SessionRecord& record, const Live& live, HUDEnvironment& env, QWidget* parent)
    : RowWidget(record.id, parent), record_(record), live_(live), env_(env) {
    const double k = env.k();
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
    if (auto tag = agentTag(record.agent)) titleRow->addWidget(new AgentTagView(*tag, k, this));
    titleRow->addStretch();
    column->addLayout(titleRow);
    subtitle_ = ViewStyle::shrinkingLabel("", 13 * k, QFont::Normal, true, this);
    column->addWidget(subtitle_);
    row->addLayout(column, 1);

    const std::string id = record.id;
    HUD& hud = env.hud;
    setAction([&hud, id] { hud.deliver(FocusSession{id}); });

    clock_.setSingleShot(true);
    connect(&clock_, &QTimer::timeout, this, [this] { tick(); });
    tick();
}

QString SessionRow::title() const { return title_->text(); }
QString SessionRow::subtitle() const { return subtitle_->text(); }

void SessionRow::tick() {
    const double now = env_.time();
    subtitle_->setText(QString::fromStdString(RowText::subtitle(record_, live_, now)));
    const double next = RowClock::of(live_).after(now);
    const double wait = std::isfinite(next - now) ? std::clamp(next - now, 0.05, 3600.0) : 60.0;
    clock_.start(static_cast<int>(std::ceil(wait * 1000)));
}

void SessionRow::paintEvent(QPaintEvent*) {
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
    paintGlow(p);
}

}  // namespace brindlecove
