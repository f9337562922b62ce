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

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Screens/HUDEnvironment.h"
#include "Screens/KeyedWidgets.h"
#include "Screens/ListRow.h"

class QVariantAnimation;

namespace brindlecove {

class RowWidget;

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
    // The entry of a session's row in its own section.
    ListRow* listRow(const std::string& id) const;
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
