#pragma once

// The row of an ended session that can be resumed: the power mark, the
// title with its agent tag, why and when it stopped, and "Resume". A click on
// the row or the button delivers `ReopenSessions` with the one id. Its context
// menu comes from the dormant-menu hook (see ScreensHooks).

#include <QLabel>
#include <QPushButton>

#include "Screens/SessionRow.h"

namespace brindlecove {

class DormantRow : public RowWidget {
    Q_OBJECT
public:
    DormantRow(const SessionRecord& record, const Life::Ended& ended, HUDEnvironment& env,
               QWidget* parent = nullptr);

    QString subtitle() const { return subtitle_->text(); }
    QLabel& mark() const { return *mark_; }
    // None while the session is reopening.
    QPushButton* resumeButton() const { return resume_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* subtitle_;
    QLabel* mark_;
    QPushButton* resume_ = nullptr;
};

}  // namespace brindlecove
