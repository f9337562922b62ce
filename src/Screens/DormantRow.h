#pragma once

// The row of an ended session that can be resumed: the power mark, the
// title with its agent tag, why and when it stopped, and "Resume". A click on
// the row or the button delivers `ReopenSessions` with the one id. Its context
// menu comes from the dormant-menu hook (see ScreensHooks).

#include <QLabel>
#include <QPushButton>

#include "Core/SessionRecord.h"
#include "Screens/AgentTagView.h"
#include "Screens/HUDEnvironment.h"
#include "Screens/PowerMark.h"
#include "Screens/RowWidget.h"

namespace brindlecove {

class DormantRow : public RowWidget {
    Q_OBJECT
public:
    DormantRow(const SessionRecord& record, const Life::Ended& ended, HUDEnvironment& env,
               QWidget* parent = nullptr);

    // Shows a newer state of the same ended session in place.
    // Whether anything but the time changed.
    bool setRecord(const SessionRecord& record, const Life::Ended& ended);

    QString subtitle() const { return subtitle_->text(); }
    QWidget& mark() const { return *mark_; }
    // None while the session is reopening.
    QPushButton* resumeButton() const { return resume_->isHidden() ? nullptr : resume_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SessionRecord record_;
    Life::Ended ended_;
    HUDEnvironment& env_;
    QLabel* title_;
    AgentTagView* tag_;
    QLabel* subtitle_;
    PowerMark* mark_;
    QPushButton* resume_;
    double k_;
};

}  // namespace brindlecove
