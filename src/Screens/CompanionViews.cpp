/*
 * Draws the companion as Qt widgets: a lantern, lit or resting, a home that pairs it with a count
 * badge, and a speech row of bubble, lantern and bent pointer. The shape functions turn rectangles
 * into points for the paint events, and the lantern's amber is the accent they share. A click on
 * the bubble runs the caller's action, while a change of the CompanionAim repaints the pointer,
 * which reads the rise afresh at each paint. The aim is held by reference, so it must outlive the
 * speech widget.
 */
#include "Screens/CompanionViews.h"

#include "Screens/ViewStyle.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>
#include <utility>

namespace brindlecove {

namespace {

QColor srgb(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            static_cast<float>(a));
}

// Takes the colour by value, so the caller's colour keeps its own alpha.
QColor withAlpha(QColor c, double a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
}

QPainterPath lanternPath(const QRectF& r) {
    const auto pts = CompanionShapes::lantern(r);
    QPainterPath path(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i]);
    // Closing the path joins the last corner to the first, so the stroke gets a proper join there
    // instead of two loose ends.
    path.closeSubpath();
    return path;
}

// The bubble: a button whose face is the title over the wrapped line.
class Bubble : public QAbstractButton {
public:
    Bubble(const QString& title, const QString& line, QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        setFixedWidth(CompanionSpeech::bubbleWidth);
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(12, 10, 12, 10);
        stack->setSpacing(3);
        title_ = new QLabel(title, this);
        title_->setFont(ViewStyle::font(11, QFont::Medium));
        title_->setStyleSheet(QStringLiteral("color: rgba(158, 158, 158, 255);"));  // white 0.62
        title_->setWordWrap(false);
        // One line: a long title is cut at the bubble's edge.
        title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        line_ = new QLabel(line, this);
        line_->setFont(ViewStyle::font(13));
        line_->setStyleSheet(QStringLiteral("color: rgba(242, 242, 242, 255);"));  // white 0.95
        line_->setWordWrap(true);
        // Without this the labels, which cover most of the face, would be the widgets under the
        // mouse instead of the button.
        for (auto* l : {title_, line_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        stack->addWidget(title_);
        stack->addWidget(line_);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    // The wrapped line's height depends on its width, so it is asked for at the 206 pixels left
    // between the side margins. A 14-pixel title over a 32-pixel line gives 10 + 14 + 3 + 32 + 10
    // = 69. The numbers repeat the layout's margins and spacing and must change together with
    // them.
    QSize sizeHint() const override {
        const int inner = CompanionSpeech::bubbleWidth - 24;
        const int h = 10 + title_->sizeHint().height() + 3 + line_->heightForWidth(inner) + 10;
        return {CompanionSpeech::bubbleWidth, h};
    }
    // Keeps a layout from squeezing the bubble below the height its wrapped text needs.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // QAbstractButton leaves its painting to the subclass, so the whole face is drawn here; the
    // labels, being children, then paint on top.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        QPainterPath shape;
        shape.addRoundedRect(r, 10, 10);
        p.fillPath(shape, srgb(0.17, 0.17, 0.18));
        p.setPen(QPen(withAlpha(Lantern::amber(), 0.35), 0.5));
        // The inset is half of the 0.5 pen, which keeps the outline's outer edge on the widget's
        // border instead of being clipped by it.
        p.drawRoundedRect(r.adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
    }

private:
    QLabel* title_;
    QLabel* line_;
};

// The bent pointer: the elbow, 30 by 7, and the 7-point dot, in the order that faces the HUD.
class Pointer : public QWidget {
public:
    Pointer(bool pointsRight, CompanionAim& aim, QWidget* parent)
        : QWidget(parent), pointsRight_(pointsRight), aim_(aim) {
        // 37 wide and as tall as its window: the stroke and the dot, which
        // reach above or below the 7-point row when the pointer bends, are
        // drawn there (a widget's painting is clipped to it).
        setFixedWidth(37);
        setMinimumHeight(7);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return {37, 7}; }
    // The 7-point row's top: level with the bubble's middle.
    double rowTop() const { return height() / 2.0 - 3.5; }

protected:
    // The dot's centre lands on the elbow's far end. In a widget 60 high the row starts at 26.5
    // and its middle is 30; with a rise of 10 the elbow ends at 20, and the dot, from 16.5 to
    // 23.5, is centred there too.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double rise = aim_.rise();
        const double top = rowTop();
        // The two widths fill the 37 pixels without overlap: the elbow takes 0 to 30 and the dot
        // 30 to 37, or, mirrored, the dot 0 to 7 and the elbow 7 to 37.
        const QRectF elbowRect(pointsRight_ ? 0 : 7, top, 30, 7);
        const QRectF dotRect(pointsRight_ ? 30 : 0, top - rise, 7, 7);
        const auto pts = CompanionShapes::elbow(elbowRect, rise, pointsRight_);
        QPainterPath path(pts[0]);
        for (std::size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i]);
        QPen pen(withAlpha(Lantern::amber(), 0.8), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(Lantern::amber());
        p.drawEllipse(dotRect);
    }

private:
    bool pointsRight_;
    CompanionAim& aim_;
};

}  // namespace

namespace CompanionShapes {

// The points run clockwise from the top, so joining them in order gives the outline. In a 32-pixel
// square the top is at (16, 3.2) and the right side at x 25.92.
std::array<QPointF, 6> lantern(const QRectF& r) {
    const double w = r.width(), h = r.height(), x = r.x(), y = r.y();
    return {QPointF(x + 0.5 * w, y + 0.1 * h),   QPointF(x + 0.81 * w, y + 0.28 * h),
            QPointF(x + 0.81 * w, y + 0.63 * h), QPointF(x + 0.5 * w, y + 0.9 * h),
            QPointF(x + 0.19 * w, y + 0.63 * h), QPointF(x + 0.19 * w, y + 0.28 * h)};
}

// The level stretches take 30 percent of the width at either end and the slope the 40 percent
// between. Points run left to right in both cases; only the end that sits at the tip's height
// swaps.
std::array<QPointF, 4> elbow(const QRectF& r, double rise, bool pointsRight) {
    const double mid = r.center().y();
    const double tip = mid - rise;
    const double a = r.left() + 0.3 * r.width();
    const double b = r.left() + 0.7 * r.width();
    if (pointsRight)
        return {QPointF(r.left(), mid), QPointF(a, mid), QPointF(b, tip), QPointF(r.right(), tip)};
    return {QPointF(r.left(), tip), QPointF(a, tip), QPointF(b, mid), QPointF(r.right(), mid)};
}

}  // namespace CompanionShapes

QColor Lantern::amber() {
    return srgb(0.96, 0.71, 0.27);
}

QColor Lantern::resting() {
    return srgb(0.79, 0.64, 0.37);
}

// The size must be stored before the body runs, because sizeHint computes the fixed size from it.
Lantern::Lantern(bool lit, double size, QWidget* parent) : QWidget(parent), lit_(lit), size_(size) {
    setFixedSize(sizeHint());
    setAccessibleName(lit ? QStringLiteral("The companion, speaking") : QStringLiteral("The companion"));
    setAttribute(Qt::WA_TranslucentBackground);
}

// A diameter, not a radius: at size 32 it is 8.64 when lit and 6.4 when resting.
double Lantern::flame() const noexcept {
    return (lit_ ? 0.27 : 0.2) * size_;
}

// Adding 0.5 before the cast rounds to the nearest pixel, so 31.5 gives 32.
QSize Lantern::sizeHint() const {
    const int side = static_cast<int>(size_ + 0.5);
    return {side, side};
}

// Order matters: the glow goes first, so that the dark body covers its middle and leaves it
// showing only around the hexagon, and the flame goes last, on top of the body. The opacity set on
// the painter applies to all of them.
void Lantern::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    const QRectF square(0, 0, size_, size_);
    const QPointF centre = square.center();
    const QColor tone = lit_ ? amber() : resting();
    if (lit_) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(amber(), 0.16));
        const double d = 0.95 * size_;
        p.drawEllipse(centre, d / 2, d / 2);
    }
    const QPainterPath body = lanternPath(square);
    p.fillPath(body, srgb(0.15, 0.14, 0.12));
    p.setPen(QPen(tone, size_ / 18, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(tone);
    const double f = flame();
    // The flame sits slightly above the centre, 0.64 pixels at size 32.
    p.drawEllipse(QPointF(centre.x(), centre.y() - 0.02 * size_), f / 2, f / 2);
}

CompanionHome::CompanionHome(long long more, QWidget* parent)
    : QWidget(parent), more_(more), lantern_(new Lantern(more > 0, 32, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* pad = new QHBoxLayout(this);
    pad->setContentsMargins(8, 8, 8, 8);
    pad->addWidget(lantern_);
}

// Uses the same threshold as the lantern's lit flag in the constructor, so a badge appears exactly
// when the lantern was created lit.
QString CompanionHome::badge() const {
    if (more_ < 1) return {};
    return QString::asprintf("+%lld", more_);
}

void CompanionHome::paintEvent(QPaintEvent*) {
    const QString text = badge();
    if (text.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = ViewStyle::font(10, QFont::Bold);
    p.setFont(f);
    const QFontMetricsF m(f);
    const QSizeF size(m.horizontalAdvance(text) + 8, m.height() + 2);
    // Against the lantern's bottom-right corner, moved 6 right and 4 down.
    const QRectF corner = QRectF(lantern_->geometry());
    const QRectF capsule(corner.right() - size.width() + 6, corner.bottom() - size.height() + 4, size.width(),
                         size.height());
    p.setPen(Qt::NoPen);
    p.setBrush(Lantern::amber());
    // A corner radius of half the height turns both ends into semicircles.
    p.drawRoundedRect(capsule, size.height() / 2, size.height() / 2);
    p.setPen(Qt::black);
    p.drawText(capsule, Qt::AlignCenter, text);
}

// A widget has no window handle until its native window exists, hence the check. Accepting the
// event keeps the press from passing on to a parent widget.
void CompanionHome::mousePressEvent(QMouseEvent* event) {
    // Dragging anywhere on the home moves its window.
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
    event->accept();
}

CompanionSpeech::CompanionSpeech(const QString& title, const QString& line, bool pointsRight,
                                 CompanionAim& aim, std::function<void()> go, QWidget* parent)
    : QWidget(parent),
      bubble_(new Bubble(title, line, this)),
      lantern_(new Lantern(true, 32, this)),
      pointer_(new Pointer(pointsRight, aim, this)),
      aim_(aim) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(0);
    // The pointer always sits on the side that faces the HUD.
    if (pointsRight) {
        row->addWidget(bubble_, 0, Qt::AlignVCenter);
        row->addSpacing(8);
        row->addWidget(lantern_, 0, Qt::AlignVCenter);
        // Added without an alignment, unlike its neighbours, so the layout stretches it to the
        // full height; an aligned pointer would stay at its 7-pixel hint and clip a bent stroke.
        row->addWidget(pointer_);
    } else {
        row->addWidget(pointer_);
        row->addWidget(lantern_, 0, Qt::AlignVCenter);
        row->addSpacing(8);
        row->addWidget(bubble_, 0, Qt::AlignVCenter);
    }
    // The action is moved into the connection, and an empty one makes the click do nothing.
    connect(bubble_, &QAbstractButton::clicked, this, [go = std::move(go)] {
        if (go) go();
    });
    // A repaint is enough, since the rise changes neither the pointer's size nor the layout.
    aimChanged_ = aim_.changed.subscribe([this] { pointer_->update(); });
}

// The widget owns its effect: setting null or another effect deletes the installed one, so
// repeated calls leave at most one shadow.
void CompanionSpeech::setShadow(bool on) {
    if (!on) {
        bubble_->setGraphicsEffect(nullptr);
        return;
    }
    // Black at 0.4, radius 8, 4 down: drawn in the window's own margin.
    auto* shadow = new QGraphicsDropShadowEffect(bubble_);
    shadow->setColor(QColor(0, 0, 0, 102));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 4);
    bubble_->setGraphicsEffect(shadow);
}

// The installed effect is itself the state, so there is no separate flag to keep in step.
bool CompanionSpeech::shadowed() const { return bubble_->graphicsEffect() != nullptr; }

CompanionSpeech::~CompanionSpeech() = default;

}  // namespace brindlecove
