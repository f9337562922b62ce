#pragma once

// Joins swipe to eject and drag and drop to the place list through its row
// and header hooks: every live and dormant row can be swiped aside to eject;
// live rows can be dragged to another place in the list (dormant ones are
// neither dragged nor dropped on); every named group header takes dropped
// sessions and drags its group; the "No group" drop header takes a session
// out of its group.

#include <QWidget>

#include "Screens/HUDEnvironment.h"
#include "ScreensModel/ScreensPorts.h"
#include "Screens/DragViews.h"

namespace brindlecove {

// Sets `decorateRow`, `groupDrop` and `noGroupDrop`; the scheduler must
// outlive the views. `run` runs the drags (the toolkit's drag when empty).
void installInteractionHooks(HUDEnvironment& env, Scheduler& scheduler, DragSourceFilter::Run run = {});

}  // namespace brindlecove
