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
//
// The entries are not the list's own children: they sit in chunks, plain
// containers each holding a run of neighbouring entries and only as tall as
// they are. A repaint inside one entry then weighs it against the few entries
// of its chunk and the few chunks, not against every entry of a long list. An
// entry changes chunk only when it is new, moved, or its chunk is too full.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Screens/AmbientSection.h"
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
    // The same rows, each with its entry (none for the ambient rows), without a list made.
    template <typename Visit>
    void eachRow(Visit&& visit) const;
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
    // The entries or their chunks were placed anew (moved or resized by the list).
    void placed();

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
    // Puts the entries, in order, into chunks of neighbours, moving as few as it can.
    void chunk();
    // A chunk that holds no entry of `order_`, none of `taken`.
    QWidget* freeChunk(const std::set<QWidget*>& holding, const std::set<QWidget*>& taken);
    // Where an entry is in the list's own coordinates.
    int listY(const QWidget* entry) const;

    PlaceInfo place_;
    HUDEnvironment& env_;
    PlaceSections sections_;
    KeyedWidgets<std::string> entries_;
    std::string rowKey_;
    std::optional<std::string> baseRow_;
    QPointer<QWidget> noGroupPlus_;
    std::map<QWidget*, int> from_;  // where entries were when the reorder animation began
    std::vector<QWidget*> chunks_;  // each a child of the list, none ever deleted before the list
    QVariantAnimation* reorder_;
    int height_ = 0;
};

template <typename Visit>
void PlaceList::eachRow(Visit&& visit) const {
    for (const auto& w : entries_.order()) {
        if (!w) continue;
        if (auto* row = qobject_cast<ListRow*>(w.data())) {
            visit(row->row(), static_cast<const ListRow*>(row));
        } else if (auto* ambient = qobject_cast<AmbientSection*>(w.data())) {
            for (RowWidget* r : ambient->rows()) visit(r, static_cast<const ListRow*>(nullptr));
        }
    }
}

}  // namespace brindlecove
