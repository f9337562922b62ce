#pragma once

// The list of one place, in Qt: the place bar, a section per group (its
// header from the group-header hook), the "No group" section, the ungrouped
// rows and the collapsible ambient section. Sections and the dragged row's
// landing come from PlaceSections; rows are `SessionRow` and `DormantRow`,
// handed to the row hooks (menus, swipe, drag) when they are made.
//
// The list updates in place: it keeps one widget per identity (a row per
// session id, a header per group name, the bar, the divider, the "No group"
// headers and the ambient section) and on each `refresh` changes what changed,
// makes what is new, moves what moved and retires what went (ViewLife: a
// widget in use goes only once its use is over). It stacks its entries
// itself, 2 points apart, so a reorder can move them with a short animation
// and a row sliding out can close smoothly.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Screens/HUDEnvironment.h"
#include "Screens/KeyedWidgets.h"

class QVariantAnimation;

namespace brindlecove {

class RowWidget;
class SessionRow;

// The place's action bar, with its confirming second click.
class PlaceBarView : public QWidget {
    Q_OBJECT
public:
    PlaceBarView(const PlaceID& place, const BarInfo& bar, HUDEnvironment& env, QWidget* parent = nullptr);
    // The button's text size (times k): a small control.
    static constexpr double kSmallControl = 11;
    // Shows a place's bar (the same place's newer bar, or another place's) in place.
    void setBar(const PlaceID& place, const BarInfo& bar);
    QString note() const { return note_->text(); }
    QPushButton* button() const { return button_->isHidden() ? nullptr : button_; }
private:
    void show(const PlaceBarState& state);
    void clicked();

    PlaceID place_;
    HUDEnvironment& env_;
    QLabel* note_;
    QPushButton* button_;
};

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

// One row of the list with what is around it: the eject slide (moved left by
// the panel's width and closed from the bottom while its session is in
// `Navigation::ejecting`, back again when it leaves it while still listed),
// the drop-slot look, and the collapse of a row dragged to another section.
class ListRow : public QWidget {
    Q_OBJECT
public:
    // `shown` is what the row hooks made of `row` (the row itself when nothing wraps it).
    ListRow(RowWidget* row, QWidget* shown, RowPlacement::Look look, HUDEnvironment& env, QWidget* parent);

    RowWidget* row() const noexcept { return row_; }
    QWidget* inner() const noexcept { return inner_; }
    RowPlacement::Look look() const noexcept { return look_; }
    bool slot() const noexcept { return slot_; }
    bool lifted() const noexcept { return lifted_; }
    // How far the row is open (1) or closed (0), and its sideways offset.
    double openFactor() const noexcept { return open_; }
    double slideOffset() const noexcept { return offset_; }
    bool sliding() const;

    void setPlacement(const RowPlacement& placement);
    // Follows `Navigation::ejecting`: slides out, or back when `ejecting` is false.
    void setEjecting(bool ejecting);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

Q_SIGNALS:
    void heightChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void placeInner();

    RowWidget* row_;
    QWidget* inner_;
    RowPlacement::Look look_;
    HUDEnvironment& env_;
    bool slot_ = false;
    bool lifted_ = false;
    bool ejecting_ = false;
    double open_ = 1;
    double offset_ = 0;
    QVariantAnimation* slide_;
    QVariantAnimation* close_;
};

class PlaceList : public QWidget {
    Q_OBJECT
public:
    PlaceList(const PlaceInfo& place, HUDEnvironment& env, QWidget* parent = nullptr);

    // Shows the place as the models hold it now, keeping every widget that stays.
    void refresh(const PlaceInfo& place);
    // Retires every entry (the place shows its hint instead).
    void clear();

    const PlaceInfo& place() const noexcept { return place_; }
    const PlaceSections& sections() const noexcept { return sections_; }
    // Every row widget shown, in list order (the ambient rows last).
    std::vector<RowWidget*> rows() const;
    // The entry of a session's row in its own section, or its visiting copy.
    ListRow* listRow(const std::string& id) const;
    ListRow* visitingRow(const std::string& id) const;
    // The header of a group's section.
    QWidget* groupHeader(const std::string& name) const;
    // The entries in order, as stacked.
    std::vector<QWidget*> entries() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether entries are moving to a new order (0.15 s, ease-out; asked for
    // by the drop targets through ViewLife::askReorderMotion).
    bool reordering() const;

Q_SIGNALS:
    void heightChanged();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    // The entry for `key` in this drawing, kept or made (see KeyedWidgets), shown.
    QWidget* entry(const std::string& key, const std::function<QWidget*()>& make,
                   const KeyedWidgets<std::string>::Fits& fits = {});
    void retireEntry(QWidget* entry);
    // The sections in list order, each taking its entries.
    void addBar();
    void addGroup(const PlaceSections::Group& group);
    void addNoGroup();
    QWidget* noGroupHeader(PlaceSections::NoGroup kind);
    void addRow(const RowPlacement& placement);
    ListRow* makeRow(const RowPlacement& placement);
    void addAmbient();
    // Starts the reorder animation from the entries' places in the `before` order.
    void moveFrom(const std::vector<QPointer<QWidget>>& before);
    // Places the entries one under the other (mid-animation where they move).
    void stack();

    PlaceInfo place_;
    HUDEnvironment& env_;
    PlaceSections sections_;
    KeyedWidgets<std::string> entries_;
    std::optional<std::string> baseRow_;
    QPointer<QWidget> noGroupPlus_;
    std::map<QWidget*, int> from_;  // where entries were when the reorder animation began
    QVariantAnimation* reorder_;
    int height_ = 0;
};

}  // namespace brindlecove
