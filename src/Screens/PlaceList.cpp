#include "Screens/PlaceList.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "Core/WindowTriggers.h"
#include "Screens/DormantRow.h"
#include "Screens/NewSessionPlus.h"
#include "Screens/SessionRow.h"
#include "Screens/ViewStyle.h"

namespace brindlecove {

PlaceBarView::PlaceBarView(const PlaceID& place, const BarInfo& bar, HUDEnvironment& env, QWidget* parent)
    : QWidget(parent), place_(place), env_(env) {
    setObjectName("placeBar");
    auto& bars = env.memory.bars;
    auto it = bars.find(place);
    if (it == bars.end()) {
        it = bars.emplace(place, PlaceBarState(bar)).first;
    } else {
        it->second.update(bar);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(6);
    note_ = ViewStyle::shrinkingLabel("", 13 * env.k(), QFont::DemiBold, true, this);
    row->addWidget(note_);
    row->addStretch(1);
    if (bar.button) {
        button_ = new QPushButton(this);
        button_->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button_);
        connect(button_, &QPushButton::clicked, this, [this] {
            auto& state = env_.memory.bars.at(place_);
            const unsigned generation = ++env_.memory.barGeneration[place_];
            if (state.click()) {
                env_.hud.deliver(RunPlaceBar{place_});
            } else {
                // The confirmation reverts by itself unless the second click comes first.
                HUDEnvironment* env = &env_;
                const PlaceID place = place_;
                QPointer<PlaceBarView> self(this);
                QTimer::singleShot(confirmWait, [env, place, generation, self] {
                    if (env->memory.barGeneration[place] != generation) return;
                    env->memory.bars.at(place).timedOut();
                    if (self) self->show(env->memory.bars.at(place));
                });
            }
            show(state);
        });
    }
    show(it->second);
}

void PlaceBarView::show(const PlaceBarState& state) {
    note_->setText(QString::fromStdString(state.note()));
    if (!button_) return;
    if (auto title = state.button()) button_->setText(QString::fromStdString(*title));
    button_->setStyleSheet(state.red() ? "color: rgb(255,59,48);" : "");
}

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
    header_ = ViewStyle::shrinkingLabel(ambientHeader(rows.size()), 11 * k, QFont::Medium, true, this);
    head->addWidget(header_);
    head->addStretch(1);
    chevron_ = ViewStyle::label("", 9 * k, QFont::Bold, true, this);
    head->addWidget(chevron_);
    stack->addLayout(head);
    rows_ = new QWidget(this);
    auto* list = new QVBoxLayout(rows_);
    list->setContentsMargins(0, 0, 0, 2);
    list->setSpacing(2);
    for (const auto& r : rows) {
        const Live* live = r.life.live();
        if (!live) continue;
        auto* row = new SessionRow(r, *live, env, rows_);
        auto* dim = new QGraphicsOpacityEffect(row);
        dim->setOpacity(0.55);
        row->setGraphicsEffect(dim);
        list->addWidget(row);
    }
    stack->addWidget(rows_);
    const bool isOpen = open();
    rows_->setVisible(isOpen);
    chevron_->setText(ViewStyle::symbol(isOpen ? "chevron.down" : "chevron.right"));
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
    updateGeometry();
    if (parentWidget()) parentWidget()->adjustSize();
}

void AmbientSection::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && e->position().y() < rows_->geometry().top()) toggle();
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

PlaceList::PlaceList(const PlaceInfo& place, HUDEnvironment& env, QWidget* parent)
    : QWidget(parent),
      place_(place),
      env_(env),
      sections_(PlaceSections::of(env.hud.snapshot(), place, env.drag.session(), env.drag.target())) {
    setObjectName(QString::fromStdString("list-" + place.id.rawValue));
    const double k = env.k();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    if (sections_.bar) stack->addWidget(new PlaceBarView(place.id, *sections_.bar, env, this));
    for (const auto& group : sections_.groups) {
        QWidget* header = env.hooks.groupHeader ? env.hooks.groupHeader(group.project, place) : nullptr;
        if (!header) header = ViewStyle::shrinkingLabel(group.project.name, 13 * k, QFont::Bold, true);
        header->setParent(this);
        if (env.hooks.tooltip) {
            for (auto* plus : header->findChildren<NewSessionPlus*>())
                env.hooks.tooltip(plus, plus->toolTip().toStdString());
        }
        stack->addWidget(header);
        for (const auto& r : group.rows) stack->addWidget(row(r));
    }
    if (sections_.noGroup != PlaceSections::NoGroup::absent) {
        if (sections_.divider) {
            auto* line = new QFrame(this);
            line->setObjectName("divider");
            line->setFrameShape(QFrame::HLine);
            line->setContentsMargins(8, 2, 8, 2);
            stack->addWidget(line);
        }
        stack->addWidget(noGroupHeader());
    }
    for (const auto& r : sections_.ungrouped) stack->addWidget(row(r));
    if (!sections_.ambient.empty()) stack->addWidget(new AmbientSection(place.id, sections_.ambient, env, this));
}

QWidget* PlaceList::noGroupHeader() {
    const double k = env_.k();
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 4, 8, 0);
    row->addWidget(ViewStyle::shrinkingLabel(noGroupTitle, 13 * k, QFont::Bold, true, header));
    row->addStretch(1);
    if (sections_.noGroup == PlaceSections::NoGroup::dropHeader) {
        header->setObjectName("noGroupDrop");
        if (env_.hooks.noGroupDrop) env_.hooks.noGroupDrop(header);
        return header;
    }
    header->setObjectName("noGroup");
    row->setSpacing(6);
    if (env_.hooks.noGroupPlus && sections_.baseRow) {
        if (QWidget* plus = env_.hooks.noGroupPlus(*sections_.baseRow)) {
            plus->setParent(header);
            plus->setToolTip(noGroupPlusTip);
            if (env_.hooks.tooltip) env_.hooks.tooltip(plus, noGroupPlusTip);
            row->addWidget(plus);
        }
    }
    if (env_.hooks.noGroupMenu) {
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QWidget::customContextMenuRequested, header, [this, header](const QPoint& at) {
            QMenu m(header);
            env_.hooks.noGroupMenu(m);
            if (!m.isEmpty()) m.exec(header->mapToGlobal(at));
        });
    }
    return header;
}

QWidget* PlaceList::row(const RowPlacement& placement) {
    const SessionRecord& r = placement.record;
    RowWidget* widget = nullptr;
    if (const Life::Ended* ended = r.dormant()) {
        widget = new DormantRow(r, *ended, env_, this);
        if (env_.hooks.dormantMenu) {
            widget->setMenuProvider([this, r](QMenu& m) { env_.hooks.dormantMenu(m, r); });
        }
    } else {
        widget = new SessionRow(r, *r.life.live(), env_, this);
        if (placement.look == RowPlacement::Look::live && env_.hooks.sessionMenu) {
            widget->setMenuProvider([this, r](QMenu& m) { env_.hooks.sessionMenu(m, r); });
        }
    }
    widget->setProperty("slot", placement.slot);
    if (placement.lifted) {
        widget->setMaximumHeight(0);
        widget->setVisible(false);
    }
    QWidget* shown = env_.hooks.decorateRow ? env_.hooks.decorateRow(widget, placement) : widget;
    return shown ? shown : widget;
}

std::vector<RowWidget*> PlaceList::rows() const {
    std::vector<RowWidget*> out;
    for (auto* w : findChildren<RowWidget*>()) out.push_back(w);
    return out;
}

}  // namespace brindlecove
