#pragma once

// Makes a whole row clickable: watches the application's left-button presses
// and releases (never consuming them, so the row's own buttons, menus, drags
// and swipes get every event) and runs the row's action on a row click (see
// ClickRule). It also keeps the row's hover tint and click flash, which the
// row paints with `paint`, and shows the pointing hand over the row.
//
// A control inside a row that must not also count as a row click calls
// `NotARowClick::mark(widget)`.

#include <QObject>
#include <QPointer>
#include <functional>

#include "ScreensModel/ClickRule.h"

class QMouseEvent;
class QPainter;
class QVariantAnimation;
class QWidget;

namespace brindlecove {

namespace NotARowClick {
void mark(QWidget* control);
// True when a marked, visible widget under `window` has the window point inside its visible part.
bool covers(const QPoint& windowPoint, QWidget* window);
}  // namespace NotARowClick

class ClickGlow : public QObject {
    Q_OBJECT
public:
    ClickGlow(QWidget* row, std::function<void()> action);
    ~ClickGlow() override;

    void setAction(std::function<void()> action) { action_ = std::move(action); }
    QWidget* row() const noexcept { return row_; }
    bool hovered() const noexcept { return hovered_; }
    double flash() const noexcept { return flash_; }
    // Where the tint comes from when the row paints: `pointer` asks where the
    // pointer is now (a round trip to the display server); `kept` paints it as
    // it was, for a repaint of a part of the row that changes by itself (a
    // running time, the working dots), which moves nothing under the pointer.
    enum class Tint { pointer, kept };
    // Fills the row's rounded shape with the hover tint and the flash. With
    // `pointer` the tint is the pointer's at that moment: a row that moved away
    // from under a resting pointer (into a group from its own menu) loses it,
    // and the row that came under it takes it, before the pointer moves again.
    void paint(QPainter& painter, Tint tint = Tint::pointer);

    // A left-button press, double click or release in the row's window (`target`: the widget
    // it went to). Every glow's window gets them from one application filter.
    void button(QWidget* target, QMouseEvent* mouse);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fire();

    QWidget* row_;
    std::function<void()> action_;
    ClickRule rule_;
    bool hovered_ = false;
    double flash_ = 0;
    QPointer<QVariantAnimation> fade_;
};

}  // namespace brindlecove
