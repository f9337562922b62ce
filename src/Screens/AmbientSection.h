#pragma once

// The collapsible section of a place's ambient rows, at the end of its list, in Qt.

#include <QLabel>
#include <QWidget>
#include <string>
#include <vector>

#include "Screens/HUDEnvironment.h"
#include "Screens/KeyedWidgets.h"

class QLayout;

namespace brindlecove {

class RowWidget;
class SessionRow;

// Its header counts the rows and toggles them (kept per place in the list's memory); the
// rows are dimmed live rows, one per session id.
class AmbientSection : public QWidget {
    Q_OBJECT
public:
    AmbientSection(const PlaceID& place, const std::vector<SessionRecord>& rows, HUDEnvironment& env,
                   QWidget* parent = nullptr);
    void setRows(const PlaceID& place, const std::vector<SessionRecord>& rows);
    QString headerText() const { return header_->text(); }
    bool open() const;
    void toggle();
    // The header's whole padded rectangle, which takes the toggling click.
    QRect headerRect() const;
    // The rows shown while open, in order.
    std::vector<RowWidget*> rows() const;

Q_SIGNALS:
    void heightChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    PlaceID place_;
    HUDEnvironment& env_;
    QLabel* header_;
    QLabel* chevron_;
    QLayout* head_;
    QWidget* rows_;
    KeyedWidgets<std::string, SessionRow> byId_;
};

}  // namespace brindlecove
