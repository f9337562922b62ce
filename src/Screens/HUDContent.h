#pragma once

// The root view of the HUD panel. The panel controller makes one with the
// environment (the shared `HUD`, `HUDWindow`, `Navigation` and `DragState`,
// and the hooks of the other HUD pieces) and hosts it for the life of the
// process, sizing the panel to `sizeHint()`.
//
// Top to bottom: the `Header`, then, while the panel is expanded, the
// selected place's `PlaceList` or its empty hint, in a scroll area exactly as
// high as the window model's sizing allows. It redraws on the next turn of
// the event loop after any of the four models announces a change (`refresh()`
// redraws at once), acknowledges the shown place's needs, reports the rows'
// frames and the list's viewport to the window model (again whenever the layout
// or the window system moves, sizes, shows or hides them), offers the panel's
// context menu, and is 6 points wider than its rounded content for the width
// grip on its left edge (the grip itself comes from the `widthGrip` hook and
// calls `gripDrag` / `gripEnd`).

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <optional>
#include <unordered_set>

#include "Screens/HUDEnvironment.h"
#include "Screens/ShowButton.h"

class QMenu;
class QVBoxLayout;

namespace brindlecove {

class Header;
class PlaceList;
class RowWidget;

class HUDContent : public QWidget {
    Q_OBJECT
public:
    explicit HUDContent(HUDEnvironment& env, QWidget* parent = nullptr);
    ~HUDContent() override;

    HUDEnvironment& environment() noexcept { return env_; }
    QSize sizeHint() const override;

    // Redraws now from the models (otherwise a change redraws on the next turn).
    void refresh();

    Header& header() const { return *header_; }
    // The shown place's list; none while minimized or while the hint shows.
    PlaceList* list() const noexcept { return list_; }
    // The empty hint; none unless shown.
    QLabel* hint() const noexcept { return hint_; }
    // The list's fixed height when it scrolls; none when it takes its natural height.
    std::optional<double> listHeight() const noexcept { return listFixed_; }
    double naturalListHeight() const noexcept { return natural_; }

    // The panel's context menu as it would open now.
    void fillPanelMenu(QMenu& menu);

    // The width grip's calls: the current width, the live width while dragging, the end.
    double gripWidth() const;
    void gripDrag(double width);
    void gripEnd(double width);

    // Sends the visible rows' frames and the list's viewport to the window model.
    void reportFrames();
    // Sizes the list part and the content again (after the list's height changed).
    void remeasure();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Rows, their containers and the viewport that move, resize, show or hide
    // report the frames again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedule();
    // One report of the frames on the next turn; more calls before it add nothing.
    void reportFramesSoon();
    void runChangeHandlers();

    HUDEnvironment& env_;
    QWidget* content_;
    QVBoxLayout* stack_;
    Header* header_;
    QScrollArea* scroll_;
    QWidget* body_;
    PlaceList* listView_ = nullptr;
    QLabel* hintView_ = nullptr;
    PlaceList* list_ = nullptr;
    QLabel* hint_ = nullptr;
    bool remeasuring_ = false;
    QWidget* grip_ = nullptr;
    QWidget* edgeGrip_ = nullptr;  // over the right edge
    QRect background_;  // the content's frame its background was last painted for
    std::optional<double> listFixed_;
    double natural_ = 0;
    bool scheduled_ = false;
    bool framesDue_ = false;
    std::unordered_set<const QObject*> watched_;  // the widgets whose moves report the frames
    // The rows of the last report, in order, already watched (forgotten whenever a watched
    // widget goes, as another may come to live at its address).
    std::vector<const RowWidget*> reported_;
    bool appeared_ = false;
    PlaceID lastTab_;
    Snapshot lastSnapshot_;
    bool lastStub_ = false;
    std::vector<ScopedConnection> subscriptions_;
};

}  // namespace brindlecove
