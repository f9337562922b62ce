#pragma once

// Joins swipe to eject and drag and drop to the place list through its row
// hooks: every live and dormant row can be swiped aside to eject and dragged
// to another place in the list; the dragged row's own slot takes the drop;
// the "No group" drop header takes a session out of its group.

#include <QWidget>

#include "Screens/HUDEnvironment.h"
#include "ScreensModel/ScreensPorts.h"

namespace brindlecove {

// The dragged row's empty place: the row stays in the layout, drawn fully
// transparent, over the slot's dashed outline.
class SlotFrame : public QWidget {
    Q_OBJECT
public:
    explicit SlotFrame(QWidget* row, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* row_;
};

// Sets `decorateRow` and `noGroupDrop`; the scheduler must outlive the views.
void installInteractionHooks(HUDEnvironment& env, Scheduler& scheduler);

}  // namespace brindlecove
