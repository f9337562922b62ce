#include "Screens/CompanionSpeech.h"

#include "Screens/CompanionShapes.h"
#include "Screens/Lantern.h"
#include "Screens/ViewStyle.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <utility>

namespace brindlecove {

using CompanionInk::srgb;
using CompanionInk::withAlpha;

namespace {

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
        for (auto* l : {title_, line_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        stack->addWidget(title_);
        stack->addWidget(line_);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    QSize sizeHint() const override {
        const int inner = CompanionSpeech::bubbleWidth - 24;
        const int h = 10 + title_->sizeHint().height() + 3 + line_->heightForWidth(inner) + 10;
        return {CompanionSpeech::bubbleWidth, h};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        QPainterPath shape;
        shape.addRoundedRect(r, 10, 10);
        p.fillPath(shape, srgb(0.17, 0.17, 0.18));
        p.setPen(QPen(withAlpha(Lantern::amber(), 0.35), 0.5));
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
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double rise = aim_.rise();
        const double top = rowTop();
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
        row->addWidget(pointer_);
    } else {
        row->addWidget(pointer_);
        row->addWidget(lantern_, 0, Qt::AlignVCenter);
        row->addSpacing(8);
        row->addWidget(bubble_, 0, Qt::AlignVCenter);
    }
    connect(bubble_, &QAbstractButton::clicked, this, [go = std::move(go)] {
        if (go) go();
    });
    aimChanged_ = aim_.changed.subscribe([this] { pointer_->update(); });
}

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

bool CompanionSpeech::shadowed() const { return bubble_->graphicsEffect() != nullptr; }

CompanionSpeech::~CompanionSpeech() = default;

}  // namespace brindlecove
