#pragma once

// A live session's row of the HUD's list, in Qt: status mark, title with agent
// tag, and the subtitle, refreshed on the row's `RowClock` (through the one
// timer of `RowTicks`, while the row is in view); a click delivers `FocusSession`.

#include <QLabel>
#include <QWidget>

#include "Core/SessionRecord.h"
#include "Screens/AgentTagView.h"
#include "Screens/HUDEnvironment.h"
#include "Screens/RowWidget.h"
#include "Screens/StatusMarkView.h"
#include "Screens/ViewStyle.h"
#include "Screens/LabelBox.h"

namespace brindlecove {

class SessionRow : public RowWidget {
    Q_OBJECT
public:
    SessionRow(const SessionRecord& record, const Live& live, HUDEnvironment& env, QWidget* parent = nullptr);
    ~SessionRow() override;

    // Shows a newer state of the same session in place.
    // Whether anything but the time changed.
    bool setRecord(const SessionRecord& record, const Live& live);
    const SessionRecord& record() const noexcept { return record_; }
    QString title() const;
    QString subtitle() const;
    const StatusMarkView& mark() const { return *mark_; }
    // Recomputes the subtitle for now and waits for the next tick. Only the subtitle is
    // repainted: the row and the list around it are not laid out again.
    void tick();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    SessionRecord record_;
    Live live_;
    HUDEnvironment& env_;
    QLabel* title_;
    AgentTagView* tag_;
    QLabel* subtitle_;
    // The subtitle's place in the layout: a tick changes only its running time, which
    // repaints the label alone.
    ViewStyle::LabelBox* subtitleBox_;
    StatusMarkView* mark_;
    double k_;
};

}  // namespace brindlecove
