/*
 * Turns a control's Qt events into calls on its tooltip model and lets each event travel on.
 * Entering measures the control's frame and then starts the hover, leaving ends it, and a press, a
 * hide or an opening menu withdraws the tip. Menus are spotted by one filter on the whole
 * application, whose signal each TooltipFilter stays subscribed to until its destructor.
 */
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

// The first call must come after the application exists: the filter is installed only at that
// moment, and the object is not made again.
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
    // Disconnected first, so no menu signal reaches a tooltip that is being torn down.
    menus_.disconnect();
    // The control is going away: its tip goes with it.
    tooltip_.withdraw();
}

Rect TooltipFilter::frameOf(const QWidget& control) {
    const QWidget* top = control.window();
    // Nesting does not matter: a control at (5, 3) in a parent at (10, 20) of the window gives
    // (15, 23).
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
            // Measured again before the hover, since moving an ancestor sends the control no Move
            // event of its own.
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

}  // namespace brindlecove
