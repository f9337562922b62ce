#include "Screens/TooltipView.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <utility>

#include "Screens/ViewStyle.h"

namespace brindlecove {

namespace {

constexpr double kFontPoints = 12;  // in pixels, not scaled with the HUD's text
constexpr double kPadX = 7;
constexpr double kPadY = 3;
constexpr double kRadius = 4;
constexpr double kBorder = 0.5;

QFont bubbleFont(const QWidget&) { return ViewStyle::font(kFontPoints); }

}  // namespace

MenuTracking& MenuTracking::shared() {
    static MenuTracking* tracking = new MenuTracking();
    return *tracking;
}

MenuTracking::MenuTracking() {
    // Kept for the life of the process, so tooltips may go after the application.
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool MenuTracking::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && qobject_cast<QMenu*>(watched)) began.emit();
    return false;
}

TooltipFilter::TooltipFilter(QWidget* control, std::string text, HUDWindow& window, Scheduler& scheduler)
    : QObject(control), control_(control), tooltip_(std::move(text), window, scheduler) {
    if (control) {
        control->installEventFilter(this);
        control->setAttribute(Qt::WA_Hover);
        measure();
    }
    menus_ = MenuTracking::shared().began.subscribe([this] { tooltip_.withdraw(); });
}

TooltipFilter::~TooltipFilter() {
    menus_.disconnect();
    // The control is going away: its tip goes with it.
    tooltip_.withdraw();
}

Rect TooltipFilter::frameOf(const QWidget& control) {
    const QWidget* top = control.window();
    const QPoint origin = control.mapTo(top, QPoint(0, 0));
    return Rect{static_cast<double>(origin.x()), static_cast<double>(origin.y()),
                static_cast<double>(control.width()), static_cast<double>(control.height())};
}

void TooltipFilter::measure() {
    if (control_) tooltip_.measured(frameOf(*control_));
}

bool TooltipFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_) return false;
    switch (event->type()) {
        case QEvent::Enter:
            measure();
            tooltip_.hover(true);
            break;
        case QEvent::Leave:
            tooltip_.hover(false);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The control still gets its click.
            tooltip_.withdraw();
            break;
        case QEvent::Hide:
            tooltip_.withdraw();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            measure();
            break;
        default:
            break;
    }
    return false;
}

TooltipBubble::TooltipBubble(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TooltipBubble::setText(const QString& text) {
    text_ = text;
    updateGeometry();
    update();
}

QSize TooltipBubble::sizeHint() const {
    // The text at its ideal size: never wrapped or cut.
    const QFontMetricsF metrics(bubbleFont(*this));
    const QSizeF text = metrics.size(Qt::TextSingleLine, text_);
    return QSize(static_cast<int>(std::ceil(text.width() + 2 * kPadX)),
                 static_cast<int>(std::ceil(text.height() + 2 * kPadY)));
}

void TooltipBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, kRadius, kRadius);
    // The regular material: the window colour, a little translucent.
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.92f);
    p.fillPath(shape, fill);
    // The border just inside the edge.
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15f);
    QPainterPath inner;
    const double inset = kBorder / 2;
    inner.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), kRadius - inset, kRadius - inset);
    p.setPen(QPen(line, kBorder));
    p.drawPath(inner);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(bubbleFont(*this));
    p.drawText(bounds.adjusted(kPadX, kPadY, -kPadX, -kPadY), Qt::AlignCenter | Qt::TextSingleLine,
               ViewStyle::oneLine(text_.toStdString()));
}

}  // namespace brindlecove
