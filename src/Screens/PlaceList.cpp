#include "Screens/PlaceList.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "Core/WindowTriggers.h"
#include "Kernel/Config.h"
#include "Screens/DormantRow.h"
#include "Screens/DragViews.h"
#include "Screens/MenuBuilder.h"
#include "Screens/NewSessionPlus.h"
#include "Screens/ProjectHeader.h"
#include "Screens/SessionRow.h"
#include "Screens/ViewLife.h"
#include "Screens/ViewStyle.h"
#include "WindowFeature/PanelGeometry.h"

namespace brindlecove {

namespace {

constexpr int kSpacing = 2;
constexpr int kReorderMs = 150;

int heightOf(const QWidget* w, int width) {
    if (w->hasHeightForWidth()) return std::max(0, w->heightForWidth(width));
    return std::max(0, w->sizeHint().height());
}

// The menu of a row, read from the snapshot when it opens.
RowWidget::MenuProvider rowMenu(HUDEnvironment& env, const std::string& id, bool dormant) {
    HUDEnvironment* e = &env;
    return [e, id, dormant](QMenu& m) {
        const SessionRecord* r = e->hud.snapshot()[id];
        if (!r) return;
        if (dormant && e->hooks.dormantMenu) e->hooks.dormantMenu(m, *r);
        if (!dormant && e->hooks.sessionMenu) e->hooks.sessionMenu(m, *r);
    };
}

}  // namespace

// ---- PlaceBarView

PlaceBarView::PlaceBarView(const PlaceID& place, const BarInfo& bar, HUDEnvironment& env, QWidget* parent)
    : QWidget(parent), env_(env) {
    setObjectName("placeBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(6);
    note_ = ViewStyle::shrinkingLabel("", TextScale::body(env.k()), QFont::DemiBold, true, this);
    row->addWidget(note_);
    row->addStretch(1);
    button_ = new QPushButton(this);
    button_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] { clicked(); });
    setBar(place, bar);
}

void PlaceBarView::setBar(const PlaceID& place, const BarInfo& bar) {
    place_ = place;
    auto& bars = env_.memory.bars;
    auto it = bars.find(place);
    if (it == bars.end()) {
        it = bars.emplace(place, PlaceBarState(bar)).first;
    } else {
        it->second.update(bar);
    }
    note_->setFont(ViewStyle::font(TextScale::body(env_.k()), QFont::DemiBold));
    // A small control: its text at 11k, as the system's small buttons have it.
    button_->setFont(ViewStyle::font(kSmallControl * env_.k()));
    button_->setVisible(bar.button.has_value());
    show(it->second);
}

void PlaceBarView::clicked() {
    auto& state = env_.memory.bars.at(place_);
    const unsigned generation = ++env_.memory.barGeneration[place_];
    if (state.click()) {
        env_.hud.deliver(RunPlaceBar{place_});
    } else {
        // The confirmation reverts by itself unless the second click comes first.
        HUDEnvironment* env = &env_;
        std::weak_ptr<const bool> life = env_.life;
        const PlaceID place = place_;
        QPointer<PlaceBarView> self(this);
        QTimer::singleShot(env_.memory.barConfirmWait, [env, life, place, generation, self] {
            if (life.expired() || env->memory.barGeneration[place] != generation) return;
            env->memory.bars.at(place).timedOut();
            if (self && self->place_ == place) self->show(env->memory.bars.at(place));
        });
    }
    show(state);
}

void PlaceBarView::show(const PlaceBarState& state) {
    ViewStyle::setLine(note_, state.note());
    if (auto title = state.button()) button_->setText(MenuBuilder::title(*title));
    button_->setStyleSheet(state.red() ? QString("color: %1;").arg(ViewStyle::red().name()) : QString());
}

// ---- AmbientSection

AmbientSection::AmbientSection(const PlaceID& place, const std::vector<SessionRecord>& rows, HUDEnvironment& env,
                               QWidget* parent)
    : QWidget(parent), place_(place), env_(env) {
    setObjectName("ambient");
    const double k = env.k();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(6, 8, 6, 0);
    stack->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(8, 4, 8, 4);
    head->setSpacing(5);
    head->addWidget(ViewStyle::label(ViewStyle::symbol("sparkles").toStdString(), 10 * k, QFont::DemiBold, true, this));
    header_ = ViewStyle::shrinkingLabel("", 11 * k, QFont::Medium, true, this);
    head->addWidget(header_);
    head->addStretch(1);
    chevron_ = ViewStyle::label("", 9 * k, QFont::Bold, true, this);
    head->addWidget(chevron_);
    // The whole header in the tertiary style.
    for (auto* l : findChildren<ViewStyle::Label*>(QString(), Qt::FindDirectChildrenOnly)) l->setTone(ViewStyle::kTertiary);
    stack->addLayout(head);
    head_ = head;
    rows_ = new QWidget(this);
    auto* list = new QVBoxLayout(rows_);
    list->setContentsMargins(0, 0, 0, 2);
    list->setSpacing(2);
    stack->addWidget(rows_);
    setRows(place, rows);
}

void AmbientSection::setRows(const PlaceID& place, const std::vector<SessionRecord>& rows) {
    place_ = place;
    ViewStyle::setLine(header_, ambientHeader(rows.size()));
    auto* list = static_cast<QVBoxLayout*>(rows_->layout());
    while (list->count() > 0) delete list->takeAt(0);  // the widgets stay
    byId_.begin();
    for (const auto& r : rows) {
        const Live* live = r.life.live();
        if (!live) continue;
        bool made = false;
        SessionRow* row = byId_.take(r.id, [&] {
            made = true;
            auto* fresh = new SessionRow(r, *live, env_, rows_);
            auto* dim = new QGraphicsOpacityEffect(fresh);
            dim->setOpacity(0.55);
            fresh->setGraphicsEffect(dim);
            return fresh;
        });
        if (!made) row->setRecord(r, *live);
        list->addWidget(row);
        row->show();
    }
    byId_.finish();
    const bool isOpen = open();
    rows_->setVisible(isOpen);
    chevron_->setText(ViewStyle::symbol(isOpen ? "chevron.down" : "chevron.right"));
    list->activate();
    updateGeometry();
}

std::vector<RowWidget*> AmbientSection::rows() const {
    std::vector<RowWidget*> out;
    if (!open()) return out;
    for (const auto& row : byId_.order()) {
        if (row) out.push_back(row);
    }
    return out;
}

bool AmbientSection::open() const {
    auto it = env_.memory.ambientOpen.find(place_);
    return it != env_.memory.ambientOpen.end() && it->second;
}

void AmbientSection::toggle() {
    const bool next = !open();
    env_.memory.ambientOpen[place_] = next;
    rows_->setVisible(next);
    chevron_->setText(ViewStyle::symbol(next ? "chevron.down" : "chevron.right"));
    layout()->activate();
    updateGeometry();
    Q_EMIT heightChanged();
}

QRect AmbientSection::headerRect() const {
    // The header's layout holds its padding; a click anywhere in it toggles,
    // whether or not the rows below have ever been laid out.
    return head_->geometry();
}

void AmbientSection::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && headerRect().contains(e->position().toPoint())) toggle();
}

void AmbientSection::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(6.5, 8.5, -6.5, -0.5);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.04f);
    QColor line = fill;
    line.setAlphaF(0.14f);
    p.setBrush(fill);
    p.setPen(QPen(line, 1));
    p.drawRoundedRect(box, 7, 7);
}

// ---- ListRow

ListRow::ListRow(RowWidget* row, QWidget* shown, RowPlacement::Look look, HUDEnvironment& env, QWidget* parent)
    : QWidget(parent), row_(row), inner_(shown ? shown : row), look_(look), env_(env) {
    setObjectName(QString::fromStdString("entry-" + row->id()));
    inner_->setParent(this);
    inner_->show();
    slide_ = new QVariantAnimation(this);
    slide_->setDuration(static_cast<int>(std::lround(Config::Controls::ejectSlide * 1000)));
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        offset_ = v.toDouble();
        placeInner();
    });
    close_ = new QVariantAnimation(this);
    close_->setDuration(static_cast<int>(std::lround(Config::Controls::ejectClose * 1000)));
    close_->setEasingCurve(QEasingCurve::InCubic);
    connect(close_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        open_ = v.toDouble();
        updateGeometry();
        Q_EMIT heightChanged();
    });
}

bool ListRow::sliding() const {
    return slide_->state() == QAbstractAnimation::Running || close_->state() == QAbstractAnimation::Running;
}

void ListRow::setPlacement(const RowPlacement& placement) {
    const SessionRecord& r = placement.record;
    if (auto* live = qobject_cast<SessionRow*>(row_); live && r.life.live()) {
        live->setRecord(r, *r.life.live());
    } else if (auto* dormant = qobject_cast<DormantRow*>(row_); dormant && r.dormant()) {
        dormant->setRecord(r, *r.dormant());
    }
    row_->setProperty("slot", placement.slot);
    row_->update();
    if (placement.slot != slot_) {
        slot_ = placement.slot;
        if (slot_) {
            // The row keeps its place in the layout but is drawn fully transparent.
            auto* clear = new QGraphicsOpacityEffect(inner_);
            clear->setOpacity(0);
            inner_->setGraphicsEffect(clear);
        } else {
            inner_->setGraphicsEffect(nullptr);
        }
        QWidget::update();
    }
    if (placement.lifted != lifted_) {
        lifted_ = placement.lifted;
        updateGeometry();
        Q_EMIT heightChanged();
    }
    placeInner();
}

void ListRow::setEjecting(bool ejecting) {
    if (ejecting == ejecting_) return;
    ejecting_ = ejecting;
    slide_->stop();
    slide_->setStartValue(offset_);
    slide_->setEndValue(ejecting ? -env_.window.width() : 0.0);
    slide_->start();
    close_->stop();
    close_->setStartValue(open_);
    close_->setEndValue(ejecting ? 0.0 : 1.0);
    close_->start();
}

QSize ListRow::sizeHint() const {
    const QSize natural = inner_->sizeHint();
    if (lifted_) return {natural.width(), 0};
    return {natural.width(), static_cast<int>(std::lround(open_ * natural.height()))};
}

void ListRow::placeInner() {
    // Top-anchored at its natural height: closing cuts it off from the bottom.
    inner_->setGeometry(static_cast<int>(std::lround(offset_)), 0, width(), inner_->sizeHint().height());
}

void ListRow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeInner();
}

void ListRow::paintEvent(QPaintEvent*) {
    if (!slot_) return;
    QPainter p(this);
    paintSlot(p, QRectF(rect()), palette().color(QPalette::Highlight));
}

// ---- PlaceList

PlaceList::PlaceList(const PlaceInfo& place, HUDEnvironment& env, QWidget* parent)
    : QWidget(parent),
      place_(place),
      env_(env),
      entries_([this](QWidget* w) { retireEntry(w); }),
      reorder_(new QVariantAnimation(this)) {
    reorder_->setDuration(kReorderMs);
    reorder_->setEasingCurve(QEasingCurve::OutCubic);
    reorder_->setStartValue(0.0);
    reorder_->setEndValue(1.0);
    connect(reorder_, &QVariantAnimation::valueChanged, this, [this] { stack(); });
    connect(reorder_, &QVariantAnimation::finished, this, [this] {
        from_.clear();
        stack();
    });
    refresh(place);
}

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

void PlaceList::retireEntry(QWidget* w) {
    // The "No group" header takes its "+" with it.
    if (noGroupPlus_ && (w == noGroupPlus_ || w->isAncestorOf(noGroupPlus_))) {
        noGroupPlus_ = nullptr;
        baseRow_.reset();
    }
    ViewLife::retire(w);
}

ListRow* PlaceList::makeRow(const RowPlacement& placement) {
    const SessionRecord& r = placement.record;
    const bool visiting = placement.look == RowPlacement::Look::visiting;
    RowWidget* widget = nullptr;
    if (const Life::Ended* ended = r.dormant()) {
        widget = new DormantRow(r, *ended, env_, this);
        if (env_.hooks.dormantMenu) widget->setMenuProvider(rowMenu(env_, r.id, true));
    } else {
        widget = new SessionRow(r, *r.life.live(), env_, this);
        if (!visiting && env_.hooks.sessionMenu) widget->setMenuProvider(rowMenu(env_, r.id, false));
    }
    QWidget* shown = widget;
    if (visiting) {
        // The dragged row drawn where it would land: it only takes the drop.
        slotDropTarget(widget, env_.drag, env_.hud);
    } else if (env_.hooks.decorateRow) {
        if (QWidget* decorated = env_.hooks.decorateRow(widget, placement)) shown = decorated;
    }
    auto* row = new ListRow(widget, shown, placement.look, env_, this);
    connect(row, &ListRow::heightChanged, this, [this] { stack(); });
    return row;
}

void PlaceList::addRow(const RowPlacement& placement) {
    const bool visiting = placement.look == RowPlacement::Look::visiting;
    const std::string key = (visiting ? "visit:" : "row:") + placement.record.id;
    // A live row that ended (or an ended one that lives again) is another kind of row.
    const auto sameLook = [look = placement.look](const QWidget& w) {
        return static_cast<const ListRow&>(w).look() == look;
    };
    auto* row = static_cast<ListRow*>(entry(key, [&] { return makeRow(placement); }, sameLook));
    row->setPlacement(placement);
    row->setEjecting(!visiting && env_.nav.ejecting().count(placement.record.id) > 0);
}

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

void PlaceList::addBar() {
    if (!sections_.bar) return;
    auto* bar = static_cast<PlaceBarView*>(
        entry("bar", [&] { return new PlaceBarView(place_.id, *sections_.bar, env_, this); }));
    bar->setBar(place_.id, *sections_.bar);
}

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
    if (auto* ph = qobject_cast<ProjectHeader*>(header)) ph->setProject(project, k);
    if (env_.hooks.tooltip) {
        for (auto* plus : header->findChildren<NewSessionPlus*>())
            env_.hooks.tooltip(plus, plus->toolTip().toStdString());
    }
    for (const auto& r : group.rows) addRow(r);
}

void PlaceList::addNoGroup() {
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
    ambient->setRows(place_.id, sections_.ambient);
}

void PlaceList::refresh(const PlaceInfo& place) {
    place_ = place;
    sections_ = PlaceSections::of(env_.hud.snapshot(), place, env_.drag.session(), env_.drag.target());
    const std::vector<QPointer<QWidget>> before = entries_.order();
    // In list order; whatever is no longer listed goes once it is not in use.
    entries_.begin();
    addBar();
    for (const auto& group : sections_.groups) addGroup(group);
    addNoGroup();
    for (const auto& r : sections_.ungrouped) addRow(r);
    addAmbient();
    entries_.finish();
    if (entries_.order() != before && ViewLife::takeReorderMotion() && !before.empty()) moveFrom(before);
    stack();
}

void PlaceList::moveFrom(const std::vector<QPointer<QWidget>>& before) {
    // The entries that stay start from where they were.
    const auto& order = entries_.order();
    from_.clear();
    for (const auto& w : before) {
        if (w && std::find(order.begin(), order.end(), w) != order.end()) from_[w] = w->y();
    }
    reorder_->stop();
    reorder_->start();
}

void PlaceList::clear() {
    entries_.clear();
    noGroupPlus_ = nullptr;
    baseRow_.reset();
    stack();
}

void PlaceList::stack() {
    const int w = width();
    const bool animating = reorder_->state() == QAbstractAnimation::Running;
    const double t = animating ? reorder_->currentValue().toDouble() : 1.0;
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
                shownY = static_cast<int>(std::lround(it->second + (y - it->second) * t));
            }
        }
        entry->setGeometry(0, shownY, w, h);
        y += h;
    }
    if (y != height_) {
        height_ = y;
        updateGeometry();
        Q_EMIT heightChanged();
    }
}

void PlaceList::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    stack();
}

bool PlaceList::reordering() const { return reorder_->state() == QAbstractAnimation::Running; }

QSize PlaceList::sizeHint() const { return {0, height_}; }
QSize PlaceList::minimumSizeHint() const { return {0, height_}; }

std::vector<QWidget*> PlaceList::entries() const {
    std::vector<QWidget*> out;
    for (const auto& w : entries_.order())
        if (w) out.push_back(w);
    return out;
}

ListRow* PlaceList::listRow(const std::string& id) const {
    return static_cast<ListRow*>(entries_.find("row:" + id));
}

ListRow* PlaceList::visitingRow(const std::string& id) const {
    return static_cast<ListRow*>(entries_.find("visit:" + id));
}

QWidget* PlaceList::groupHeader(const std::string& name) const { return entries_.find("group:" + name); }

std::vector<RowWidget*> PlaceList::rows() const {
    std::vector<RowWidget*> out;
    for (const auto& w : entries_.order()) {
        if (!w) continue;
        if (auto* row = qobject_cast<ListRow*>(w.data())) {
            out.push_back(row->row());
        } else if (auto* ambient = qobject_cast<AmbientSection*>(w.data())) {
            for (auto* r : ambient->rows()) out.push_back(r);
        }
    }
    return out;
}

}  // namespace brindlecove
