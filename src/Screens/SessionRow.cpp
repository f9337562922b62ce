#include "Screens/SessionRow.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPolygonF>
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
#include "Screens/ViewLife.h"
#include "Screens/ViewStyle.h"
#include "ScreensModel/RowText.h"
#include "WindowFeature/PanelGeometry.h"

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
    // Built from the snapshot of this moment; owned by no row.
    ViewLife::popUp(this, menu_, event->globalPos());
}

void RowWidget::paintGlow(QPainter& painter, const QPaintEvent& event) const {
    const auto inOwnPart = [this](const QRect& r) {
        return std::any_of(ownParts_.begin(), ownParts_.end(),
                           [&](const QWidget* part) { return part->isVisible() && part->geometry().contains(r); });
    };
    const QRegion& dirty = event.region();
    const bool own = !ownParts_.empty() && !dirty.isEmpty() && std::all_of(dirty.begin(), dirty.end(), inOwnPart);
    glow_->paint(painter, own ? ClickGlow::Tint::kept : ClickGlow::Tint::pointer);
}

StatusMarkView::StatusMarkView(const std::string& state, bool unread, double k, QWidget* parent, int width)
    : QWidget(parent), look_(MarkLook::other), k_(k), width_(width) {
    setFixedSize(width_, 8);
    set(state, unread, k);
}

StatusMarkView::~StatusMarkView() { delete ink_.data(); }

void StatusMarkView::set(const std::string& state, bool unread, double k) {
    const MarkLook look = StatusMark::look(state, unread);
    setAccessibleName(QString::fromStdString(StatusMark::label(state, unread)));
    const bool changed = look != look_ || k != k_;
    look_ = look;
    k_ = k;
    if (look_ == MarkLook::working && !dots_) {
        dots_ = new WorkingDots(this);
        dots_->setGeometry((width_ - 16) / 2, 0, 16, 8);
        dots_->show();
    } else if (look_ != MarkLook::working && dots_) {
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
    return QRectF(mid - line, 4 - line / 2, 2 * line, line);
}

QFont bangFont(double k) { return ViewStyle::font(15 * k, QFont::ExtraBold); }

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
        case MarkLook::unread: return frame.united(bangBox(mid, bangFont(k_)));
        case MarkLook::shell: return frame.united(shellBox(mid, k_).adjusted(-1, -1, 1, 1));
        default: return frame;
    }
}

void StatusMarkView::placeInk() {
    const QRect box = inkBox().toAlignedRect();
    const bool spills = box != QRect(0, 0, width_, 8) && parentWidget();
    if (!spills) {
        delete ink_.data();
        update();
        return;
    }
    if (!ink_ || ink_->parentWidget() != parentWidget()) {
        delete ink_.data();
        ink_ = new MarkInk(this, parentWidget());
    }
    auto* ink = static_cast<MarkInk*>(ink_.data());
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
        default: break;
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
            QPen pen(Qt::white, std::max(1.0, h * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const double x = box.left() + w * 0.22;
            const double y = box.top() + h * 0.3;
            p.drawPolyline(QPolygonF({QPointF(x, y), QPointF(x + w * 0.18, y + h * 0.2), QPointF(x, y + h * 0.4)}));
            p.drawLine(QPointF(x + w * 0.3, y + h * 0.45), QPointF(x + w * 0.58, y + h * 0.45));
            break;
        }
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

namespace {

constexpr double kDotStep = 0.35;

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

WorkingDots::WorkingDots(QWidget* parent) : QWidget(parent) { setFixedSize(16, 8); }

WorkingDots::~WorkingDots() { DotsClock::shared().remove(this); }

void WorkingDots::showEvent(QShowEvent*) { DotsClock::shared().add(this); }
void WorkingDots::hideEvent(QHideEvent*) { DotsClock::shared().remove(this); }

int WorkingDots::litDot(double seconds) {
    // The step number, not a remainder of the cycle, so a time just short of a
    // step boundary (as a timer may fire) is not taken for the step before.
    const double steps = std::floor(seconds / kDotStep + 1e-6);
    return static_cast<int>(std::fmod(steps, 3.0));
}

DotsClock& DotsClock::shared() {
    static DotsClock* clock = new DotsClock();
    return *clock;
}

DotsClock::DotsClock() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
}

bool DotsClock::running() const { return timer_.isActive(); }
int DotsClock::showing() const { return static_cast<int>(dots_.size()); }

double DotsClock::untilNextStep(double seconds) {
    const double next = (std::floor(seconds / kDotStep + 1e-6) + 1) * kDotStep;
    return next - seconds;
}

void DotsClock::add(QWidget* dots) {
    if (std::find(dots_.begin(), dots_.end(), dots) == dots_.end()) dots_.push_back(dots);
    arm();
}

void DotsClock::remove(QWidget* dots) {
    dots_.erase(std::remove(dots_.begin(), dots_.end(), dots), dots_.end());
    if (dots_.empty()) timer_.stop();
}

void DotsClock::rest() {
    dots_.clear();
    timer_.stop();
}

void DotsClock::arm() {
    if (dots_.empty() || timer_.isActive()) return;
    timer_.start(static_cast<int>(std::ceil(untilNextStep(monotonicSeconds()) * 1000)));
}

void DotsClock::step() {
    ++steps_;
    for (QWidget* dots : dots_) dots->update();
    arm();
}

void WorkingDots::paintEvent(QPaintEvent*) {
    const int lit = litDot(monotonicSeconds());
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
    : ViewStyle::Label(ViewStyle::oneLine(name), parent) {
    setFont(ViewStyle::font(10 * k, QFont::DemiBold));
    setContentsMargins(4, 1, 4, 1);
    setTone(ViewStyle::kSecondary);
}

void AgentTagView::showName(const std::optional<std::string>& name, double k) {
    if (name) {
        ViewStyle::setLine(this, *name);
        setFont(ViewStyle::font(10 * k, QFont::DemiBold));
    }
    setVisible(name.has_value());
}

void AgentTagView::paintEvent(QPaintEvent* e) {
    ViewStyle::Label::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ViewStyle::secondary(this, 0.5), 1));
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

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
    changesByItself(subtitleBox_);
    changesByItself(mark_);
    column->addWidget(subtitleBox_);
    row->addLayout(column, 1);

    const std::string id = record.id;
    HUD& hud = env.hud;
    setAction([&hud, id] { hud.deliver(FocusSession{id}); });

    clock_.setSingleShot(true);
    connect(&clock_, &QTimer::timeout, this, [this] { tick(); });
    tick();
}

void SessionRow::setRecord(const SessionRecord& record, const Live& live) {
    const double k = env_.k();
    if (record == record_ && live == live_ && k == k_) return;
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
    tick();
    subtitleBox_->relayout();
    RowWidget::update();
}

QString SessionRow::title() const { return title_->text(); }
QString SessionRow::subtitle() const { return subtitle_->text(); }

void SessionRow::tick() {
    const double now = env_.time();
    ViewStyle::setLine(subtitle_, RowText::subtitle(record_, live_, now));
    const double next = RowClock::of(live_).after(now);
    const double wait = std::isfinite(next - now) ? std::clamp(next - now, 0.05, 3600.0) : 60.0;
    clock_.start(static_cast<int>(std::ceil(wait * 1000)));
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
    paintGlow(p, *event);
}

}  // namespace brindlecove
