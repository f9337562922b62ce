#pragma once

// The HUD's own tooltips on its controls: the header's eye, hide and stub
// buttons and the section headers' "+". `installTooltips` sets the
// `tooltip` hook, which the views call with each control's text.

#include <QWidget>
#include <string>

#include "Screens/HUDEnvironment.h"
#include "ScreensModel/ScreensPorts.h"

namespace brindlecove {

// Gives the control a `TooltipFilter` with the text, replacing one with
// another text and keeping one with the same text (so a redraw does not
// restart a wait or withdraw a shown tip). The toolkit's own tooltip no
// longer shows for the control; its tooltip text stays for whoever reads it.
void setHUDTip(QWidget* control, const std::string& text, HUDWindow& window, Scheduler& scheduler);

// Sets `tooltip`. The scheduler must outlive the views.
void installTooltips(HUDEnvironment& env, Scheduler& scheduler);

}  // namespace brindlecove
