/*
 * Keeps a place's list of headers, rows and sections in step with the snapshot and positions them
 * itself, without a layout. `refresh` works out the sections, takes each entry by key so that
 * existing widgets are reused, lets go of the rest, then groups the entries into chunk widgets and
 * stacks them. The order matters: old positions are read before entries change chunk, and stacking
 * comes last because coordinates depend on the chunk. `stack` also runs alone, on each animation
 * step, on a resize and when a child's height changes.
 */
#include "Screens/PlaceList.h"
#include "Screens/ListRow.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "Screens/AmbientSection.h"
#include "Screens/DormantRow.h"
#include "Screens/DragViews.h"
#include "Screens/NewSessionPlus.h"
#include "Screens/PlaceBarView.h"
#include "Screens/ProjectHeader.h"
#include "Screens/RowWidget.h"
#include "Screens/SessionRow.h"
#include "Screens/ViewLife.h"
#include "Screens/ViewStyle.h"
#include "Screens/ShrinkingLabel.h"

namespace brindlecove {

namespace {

constexpr int kSpacing = 2;
constexpr int kReorderMs = 150;
// How many entries a chunk takes before the next entry placed opens another.
constexpr int kChunk = 48;

// Wrapping content is asked for its height at the list's width, other content for its size hint.
// Negative answers count as 0, so they cannot pull later entries up.
int heightOf(const QWidget* w, int width) {
    if (w->hasHeightForWidth()) return std::max(0, w->heightForWidth(width));
    return std::max(0, w->sizeHint().height());
}

// The menu of a row, read from the snapshot when it opens.
RowWidget::MenuProvider rowMenu(HUDEnvironment& env, const std::string& id, bool dormant) {
    // Only the id is kept, not the record, since the snapshot may have been replaced by the time
    // the menu opens. A session that is gone by then adds nothing to the menu.
    HUDEnvironment* e = &env;
    return [e, id, dormant](QMenu& m) {
        const SessionRecord* r = e->hud.snapshot()[id];
        if (!r) return;
        if (dormant && e->hooks.dormantMenu) e->hooks.dormantMenu(m, *r);
        if (!dormant && e->hooks.sessionMenu) e->hooks.sessionMenu(m, *r);
    };
}

}  // namespace

// ---- PlaceList

PlaceList::PlaceList(const PlaceInfo& place, HUDEnvironment& env, QWidget* parent)
    : QWidget(parent),
      place_(place),
      env_(env),
      entries_([this](QWidget* w) { retireEntry(w); }),
      reorder_(new QVariantAnimation(this)) {
    reorder_->setDuration(kReorderMs);
    reorder_->setEasingCurve(QEasingCurve::OutCubic);
    // The value is the share of the way travelled, from 0 to 1, which `stack` applies to each
    // entry's own distance.
    reorder_->setStartValue(0.0);
    reorder_->setEndValue(1.0);
    connect(reorder_, &QVariantAnimation::valueChanged, this, [this] { stack(); });
    connect(reorder_, &QVariantAnimation::finished, this, [this] {
        from_.clear();
        stack();
    });
    refresh(place);
}

// Answers the widget kept under `key` when there is one that passes `fits`, and otherwise the one
// `make` builds. `make` may build without a parent; the widget is then adopted here. It is shown
// explicitly because a child added to a visible parent stays hidden.
QWidget* PlaceList::entry(const std::string& key, const std::function<QWidget*()>& make,
                          const KeyedWidgets<std::string>::Fits& fits) {
    QWidget* w = entries_.take(
        key,
        [&]() -> QWidget* {
            QWidget* made = make();
            if (made && made->parentWidget() != this) made->setParent(this);
            return made;
        },
        fits);
    if (w) w->show();
    return w;
}

// Called by `entries_` for a widget it lets go. The plus button's pointer is dropped first when
// the button sits inside that widget, so the next header builds a new one instead of using one
// that is going away.
void PlaceList::retireEntry(QWidget* w) {
    // The "No group" header takes its "+" with it.
    if (noGroupPlus_ && (w == noGroupPlus_ || w->isAncestorOf(noGroupPlus_))) {
        noGroupPlus_ = nullptr;
        baseRow_.reset();
    }
    ViewLife::retire(w);
}

// Builds a row from the inside out: the session widget, then the optional decoration, then the
// `ListRow` holding both. The record must be either ended or live, as the live part is read
// without a check once `dormant()` answers null.
ListRow* PlaceList::makeRow(const RowPlacement& placement) {
    const SessionRecord& r = *placement.record;
    const bool visiting = placement.look == RowPlacement::Look::visiting;
    // The row and what wraps it are put together before they join the list's window: a
    // widget moved from one window to another has the old window's whole focus chain
    // walked, which, for each of many new rows, would walk every row already shown.
    RowWidget* widget = nullptr;
    if (const Life::Ended* ended = r.dormant()) {
        widget = new DormantRow(r, *ended, env_);
        if (env_.hooks.dormantMenu) widget->setMenuProvider(rowMenu(env_, r.id, true));
    } else {
        widget = new SessionRow(r, *r.life.live(), env_);
        if (!visiting && env_.hooks.sessionMenu) widget->setMenuProvider(rowMenu(env_, r.id, false));
    }
    QWidget* shown = widget;
    if (visiting) {
        // The dragged row drawn where it would land: it only takes the drop.
        slotDropTarget(widget, env_.drag, env_.hud);
    } else if (env_.hooks.decorateRow) {
        // A decorator may answer null, which leaves the plain widget shown.
        if (QWidget* decorated = env_.hooks.decorateRow(widget, placement)) shown = decorated;
    }
    auto* row = new ListRow(widget, shown, placement.look, env_, this);
    connect(row, &ListRow::heightChanged, this, [this] { stack(); });
    return row;
}

// Finds or makes the row and then brings it up to date, so a reused row and a new one end in the
// same state. The two key prefixes let one session stand in the list twice during a drag, as
// "row:a" where it is and "visit:a" where it would land.
void PlaceList::addRow(const RowPlacement& placement) {
    const bool visiting = placement.look == RowPlacement::Look::visiting;
    // One buffer for every row's key: the list asks for a thousand of them on each refresh.
    rowKey_.assign(visiting ? "visit:" : "row:");
    rowKey_.append(placement.record->id);
    const std::string& key = rowKey_;
    // A live row that ended (or an ended one that lives again) is another kind of row.
    const auto sameLook = [look = placement.look](const QWidget& w) {
        return static_cast<const ListRow&>(w).look() == look;
    };
    auto* row = static_cast<ListRow*>(entry(key, [&] { return makeRow(placement); }, sameLook));
    row->setPlacement(placement);
    row->setEjecting(!visiting && env_.nav.ejecting().count(placement.record->id) > 0);
}

// The two kinds of header have different keys, so changing from one to the other makes `entries_`
// let go of the old header, and the plus button goes with it.
QWidget* PlaceList::noGroupHeader(PlaceSections::NoGroup kind) {
    const double k = env_.k();
    if (kind == PlaceSections::NoGroup::dropHeader) {
        return entry("noGroupDrop", [&]() -> QWidget* {
            auto* header = new QWidget(this);
            header->setObjectName("noGroupDrop");
            auto* row = new QHBoxLayout(header);
            row->setContentsMargins(8, 4, 8, 0);
            row->addWidget(ViewStyle::shrinkingLabel(noGroupTitle, TextScale::body(k), QFont::Bold, true, header));
            row->addStretch(1);
            if (env_.hooks.noGroupDrop) env_.hooks.noGroupDrop(header);
            return header;
        });
    }
    QWidget* header = entry("noGroup", [&]() -> QWidget* {
        auto* h = new QWidget(this);
        h->setObjectName("noGroup");
        auto* row = new QHBoxLayout(h);
        row->setContentsMargins(8, 4, 8, 0);
        row->setSpacing(6);
        row->addWidget(ViewStyle::shrinkingLabel(noGroupTitle, TextScale::body(k), QFont::Bold, true, h));
        row->addStretch(1);
        if (env_.hooks.noGroupMenu) {
            h->setContextMenuPolicy(Qt::CustomContextMenu);
            HUDEnvironment* env = &env_;
            // The connection is bound to the header and captures the environment, not the list, so
            // it ends with the header itself.
            connect(h, &QWidget::customContextMenuRequested, h, [env, h](const QPoint& at) {
                ViewLife::popUp(h, [env](QMenu& m) { env->hooks.noGroupMenu(m); }, h->mapToGlobal(at));
            });
        }
        return h;
    });
    // The "+" starts from the base row's folder: a new base row gets a new "+".
    if (sections_.baseRow != baseRow_ || !noGroupPlus_) {
        if (noGroupPlus_) ViewLife::retire(noGroupPlus_);
        noGroupPlus_ = nullptr;
        baseRow_ = sections_.baseRow;
        if (env_.hooks.noGroupPlus && baseRow_) {
            if (QWidget* plus = env_.hooks.noGroupPlus(*baseRow_)) {
                plus->setParent(header);
                plus->setToolTip(noGroupPlusTip);
                static_cast<QHBoxLayout*>(header->layout())->addWidget(plus);
                plus->show();
                noGroupPlus_ = plus;
            }
        }
    }
    if (noGroupPlus_ && env_.hooks.tooltip) env_.hooks.tooltip(noGroupPlus_, noGroupPlusTip);
    return header;
}

// A reused bar widget still holds the last refresh's data, so the current bar is set even though
// the constructor has set it for a new one.
void PlaceList::addBar() {
    if (!sections_.bar) return;
    auto* bar = static_cast<PlaceBarView*>(
        entry("bar", [&] { return new PlaceBarView(place_.id, *sections_.bar, env_, this); }));
    bar->setBar(place_.id, *sections_.bar);
}

// Adds the project's header and then its rows, which gives them their place below it. Without a
// hook, or when the hook answers null, a plain label with the project's name stands in.
void PlaceList::addGroup(const PlaceSections::Group& group) {
    const double k = env_.k();
    const ProjectRecord& project = group.project;
    QWidget* header = entry("group:" + project.name, [&]() -> QWidget* {
        QWidget* h = env_.hooks.groupHeader ? env_.hooks.groupHeader(project, place_) : nullptr;
        if (!h) h = ViewStyle::shrinkingLabel(project.name, TextScale::body(k), QFont::Bold, true);
        h->setObjectName(QString::fromStdString("group-" + project.name));
        if (env_.hooks.groupDrop) env_.hooks.groupDrop(h, project.name);
        return h;
    });
    // A header kept from an earlier refresh needs the project's present data. The plain label
    // fails this cast and needs none, since its text is part of its key.
    if (auto* ph = qobject_cast<ProjectHeader*>(header)) ph->setProject(project, k);
    if (env_.hooks.tooltip) {
        for (auto* plus : header->findChildren<NewSessionPlus*>())
            env_.hooks.tooltip(plus, plus->toolTip().toStdString());
    }
    for (const auto& r : group.rows) addRow(r);
}

void PlaceList::addNoGroup() {
    // Without a header the divider is left out too, even when the sections ask for one.
    if (sections_.noGroup == PlaceSections::NoGroup::absent) return;
    if (sections_.divider) {
        entry("divider", [&]() -> QWidget* {
            auto* box = new QWidget(this);
            box->setObjectName("divider");
            auto* l = new QVBoxLayout(box);
            l->setContentsMargins(8, 2, 8, 2);
            auto* line = new QFrame(box);
            line->setFrameShape(QFrame::HLine);
            l->addWidget(line);
            return box;
        });
    }
    noGroupHeader(sections_.noGroup);
}

void PlaceList::addAmbient() {
    if (sections_.ambient.empty()) return;
    auto* ambient = static_cast<AmbientSection*>(entry("ambient", [&]() -> QWidget* {
        auto* a = new AmbientSection(place_.id, sections_.ambient, env_, this);
        connect(a, &AmbientSection::heightChanged, this, [this] { stack(); });
        return a;
    }));
    // Runs for reused and new sections alike; only a new one has just been given these rows.
    ambient->setRows(place_.id, sections_.ambient);
}

// Rebuilds the list for the present snapshot and drag, and is the one place where entries are
// added or dropped one by one. It may run as often as needed, since entries whose keys remain are
// reused.
void PlaceList::refresh(const PlaceInfo& place) {
    place_ = place;
    sections_ = PlaceSections::of(env_.hud.snapshot(), place, env_.drag.session(), env_.drag.target());
    // A copy, because the order changes below. Its guarded pointers read as null for widgets
    // deleted meanwhile.
    const std::vector<QPointer<QWidget>> before = entries_.order();
    // In list order; whatever is no longer listed goes once it is not in use.
    entries_.begin();
    addBar();
    for (const auto& group : sections_.groups) addGroup(group);
    addNoGroup();
    for (const auto& r : sections_.ungrouped) addRow(r);
    addAmbient();
    entries_.finish();
    // `moveFrom` has to come before `chunk`, while each entry's y still belongs to the chunk it
    // was placed in. A first fill has no earlier places to move from and appears at once.
    if (entries_.order() != before && ViewLife::takeReorderMotion() && !before.empty()) moveFrom(before);
    chunk();
    stack();
}

// An entry's y is relative to its parent, so an entry at 30 in a chunk at 400 is at 430 in the
// list.
int PlaceList::listY(const QWidget* entry) const {
    const QWidget* parent = entry->parentWidget();
    return entry->y() + (parent && parent != this ? parent->y() : 0);
}

// Reuses a chunk that neither holds a listed entry nor has been given a run in this pass;
// otherwise it makes one, which `chunks_` then keeps for later passes.
QWidget* PlaceList::freeChunk(const std::set<QWidget*>& holding, const std::set<QWidget*>& taken) {
    for (QWidget* c : chunks_)
        if (!holding.count(c) && !taken.count(c)) return c;
    auto* c = new QWidget(this);
    c->setObjectName("chunk");
    chunks_.push_back(c);
    return c;
}

// Spreads the entries over chunk widgets with as few changes of parent as it can, since most
// refreshes alter little. It decides parents and visibility only; the rectangles are left to
// `stack`.
void PlaceList::chunk() {
    // The chunks that hold an entry listed now.
    std::set<QWidget*> holding;
    for (const auto& entry : entries_.order())
        if (entry && entry->parentWidget() != this) holding.insert(entry->parentWidget());
    // In order: an entry stays in its chunk while that chunk's run goes on (or starts
    // here); any other entry joins the run being filled, which opens a free chunk when
    // it has none or is full.
    std::set<QWidget*> taken;
    QWidget* run = nullptr;
    int size = 0;
    for (const auto& entry : entries_.order()) {
        if (!entry) continue;
        QWidget* at = entry->parentWidget();
        const bool inChunk = at != this;
        // Entries already in the run may fill it to 96, twice the usual 48. A row inserted at
        // place 10 of a full chunk thus makes it 49, and the 39 rows after it stay where they are.
        if (inChunk && at == run && size < 2 * kChunk) {
            ++size;
            continue;
        }
        // Reaching a chunk not yet used in this pass starts its run here, even if the run before
        // it is short.
        if (inChunk && at != run && !taken.count(at)) {
            run = at;
            taken.insert(at);
            size = 1;
            continue;
        }
        if (!run || size >= kChunk) {
            run = freeChunk(holding, taken);
            taken.insert(run);
            size = 0;
        }
        // Changing the parent moves a widget to the new parent's origin and hides it, so its
        // rectangle is put back and it is shown again.
        const QRect was = entry->geometry();
        entry->setParent(run);
        entry->setGeometry(was);
        entry->show();
        ++size;
    }
    for (QWidget* c : chunks_) c->setVisible(taken.count(c) > 0);
}

void PlaceList::moveFrom(const std::vector<QPointer<QWidget>>& before) {
    // The entries that stay start from where they were.
    const auto& order = entries_.order();
    from_.clear();
    for (const auto& w : before) {
        // Entries new to the list get no start position and so appear directly at their final
        // place.
        if (w && std::find(order.begin(), order.end(), w) != order.end()) from_[w] = listY(w);
    }
    // Restarts a motion already under way. The positions just read are the ones on screen, so
    // entries go on from there without a jump. Stopping part-way sends no finished signal, so
    // `from_` keeps its new values.
    reorder_->stop();
    reorder_->start();
}

void PlaceList::clear() {
    entries_.clear();
    noGroupPlus_ = nullptr;
    baseRow_.reset();
    chunk();
    stack();
}

// Runs two sums at once: `y` is the final layout and `shownY` is where an entry is drawn now.
// Three entries of heights 20, 30 and 20 get 0, 22 and 54, and a total height of 74.
void PlaceList::stack() {
    const int w = width();
    const bool animating = reorder_->state() == QAbstractAnimation::Running;
    const double t = animating ? reorder_->currentValue().toDouble() : 1.0;
    // Where each entry goes in the list, then each chunk around its entries.
    struct Place {
        QWidget* entry;
        int y;
        int h;
    };
    std::vector<Place> places;
    places.reserve(entries_.order().size());
    std::map<QWidget*, std::pair<int, int>> spans;  // chunk: top, bottom
    int y = 0;
    bool first = true;
    for (const auto& entry : entries_.order()) {
        if (!entry) continue;
        if (!first) y += kSpacing;
        first = false;
        const int h = heightOf(entry, w);
        int shownY = y;
        if (animating) {
            if (auto it = from_.find(entry); it != from_.end()) {
                // An entry going from 100 to 40 is drawn at 70 when `t` is 0.5.
                shownY = static_cast<int>(std::lround(it->second + (y - it->second) * t));
            }
        }
        places.push_back({entry, shownY, h});
        if (QWidget* c = entry->parentWidget(); c != this) {
            // During a motion entries can be drawn out of list order, so the chunk's span takes
            // the lowest top and the highest bottom. Entries drawn at 100 to 120 and 60 to 80 give
            // 60 to 120.
            auto [span, fresh] = spans.try_emplace(c, shownY, shownY + h);
            if (!fresh) {
                span->second.first = std::min(span->second.first, shownY);
                span->second.second = std::max(span->second.second, shownY + h);
            }
        }
        y += h;
    }
    // Only what moves is placed again: placing a widget where it is still costs a repaint check.
    bool moved = false;
    const auto place = [&moved](QWidget* widget, const QRect& at) {
        if (widget->geometry() == at) return;
        widget->setGeometry(at);
        moved = true;
    };
    for (const auto& [c, span] : spans) place(c, QRect(0, span.first, w, span.second - span.first));
    for (const auto& p : places) {
        QWidget* c = p.entry->parentWidget();
        // List positions become chunk positions here: 430 in the list is 30 in a chunk whose top
        // is 400.
        const int top = c != this ? spans[c].first : 0;
        place(p.entry, QRect(0, p.y - top, w, p.h));
    }
    if (moved) Q_EMIT placed();
    // The height is compared in its final form, so a reorder announces it once and not on each
    // animation step. It is stored before the signal, so a listener asking for the size hint gets
    // the new value.
    if (y != height_) {
        height_ = y;
        updateGeometry();
        Q_EMIT heightChanged();
    }
}

void PlaceList::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A new width can change the height of wrapping entries, and so the place of those below them.
    stack();
}

bool PlaceList::reordering() const { return reorder_->state() == QAbstractAnimation::Running; }

// Only the height is asked for; the width is left to the parent.
QSize PlaceList::sizeHint() const { return {0, height_}; }
QSize PlaceList::minimumSizeHint() const { return {0, height_}; }

std::vector<QWidget*> PlaceList::entries() const {
    std::vector<QWidget*> out;
    for (const auto& w : entries_.order())
        if (w) out.push_back(w);
    return out;
}

// Looks under the "row:" key alone, so the row drawn for a dragged session at its landing place is
// not found here.
ListRow* PlaceList::listRow(const std::string& id) const {
    return static_cast<ListRow*>(entries_.find("row:" + id));
}

QWidget* PlaceList::groupHeader(const std::string& name) const { return entries_.find("group:" + name); }

std::vector<RowWidget*> PlaceList::rows() const {
    std::vector<RowWidget*> out;
    eachRow([&out](RowWidget* row, const ListRow*) { out.push_back(row); });
    return out;
}

}  // namespace brindlecove
