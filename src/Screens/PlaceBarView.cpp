/*
 * Shows a place's note and action button and carries the button through its confirming click. The
 * confirmation state lives in the environment's memory, keyed by place, so it outlasts this widget
 * and a rebuilt view picks it up. A click changes that state, then either delivers the action or
 * starts a timer that takes the confirmation back, and `show` redraws from the state each time.
 */
#include "Screens/PlaceBarView.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>

#include "Core/WindowTriggers.h"
#include "Screens/MenuBuilder.h"
#include "Screens/ViewStyle.h"
#include "Screens/ShrinkingLabel.h"

namespace brindlecove {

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
    // A place seen before keeps its state object and is only given the newer bar; a first showing
    // creates one.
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
    // Each click outdates the timers of earlier ones: a timer started at 1 finds 2 after the
    // second click and leaves the state alone.
    const unsigned generation = ++env_.memory.barGeneration[place_];
    if (state.click()) {
        env_.hud.deliver(RunPlaceBar{place_});
    } else {
        // The confirmation reverts by itself unless the second click comes first.
        HUDEnvironment* env = &env_;
        std::weak_ptr<const bool> life = env_.life;
        const PlaceID place = place_;
        QPointer<PlaceBarView> self(this);
        // The timer is not tied to this widget, so the state still reverts when the view is gone;
        // only the redraw needs the view. `life` guards the plain `env` pointer.
        QTimer::singleShot(env_.memory.barConfirmWait, [env, life, place, generation, self] {
            if (life.expired() || env->memory.barGeneration[place] != generation) return;
            env->memory.bars.at(place).timedOut();
            // The view may have been handed another place by `setBar` in the meantime.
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

}  // namespace brindlecove
