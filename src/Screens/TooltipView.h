#pragma once

// The HUD's own tooltips with Qt: `TooltipFilter`, installed on any control,
// feeds the control's hover, clicks, disappearance and frame to a `Tooltip`
// model, which publishes the tip in the window model (`TooltipBubble` is the
// bubble the panel shows for it); `MenuTracking` tells every tooltip when a
// menu of the application opens.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <string>

#include "Kernel/Signal.h"
#include "Screens/TooltipBubble.h"
#include "ScreensModel/Tooltip.h"

namespace brindlecove {

// Announces each menu of the application as it opens.
class MenuTracking : public QObject {
    Q_OBJECT
public:
    static MenuTracking& shared();
    Signal<> began;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MenuTracking();
};

class TooltipFilter : public QObject {
    Q_OBJECT
public:
    // Becomes the control's child; its tip goes when the control does.
    TooltipFilter(QWidget* control, std::string text, HUDWindow& window, Scheduler& scheduler);
    ~TooltipFilter() override;

    Tooltip& model() noexcept { return tooltip_; }
    // The control's frame in its window's coordinates (y downwards).
    static Rect frameOf(const QWidget& control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void measure();

    QPointer<QWidget> control_;
    Tooltip tooltip_;
    ScopedConnection menus_;
};

}  // namespace brindlecove
