#pragma once

// One widget per identity across the drawings of a view (a row per session
// id, a tab per place, a bubble per notice), and a sound way for the others
// to go.
//
// Each drawing is a pass: `begin`, then `take` for every key the view shows,
// in the order it shows them, then `finish`. `take` answers the widget made
// for the key before when it still lives (and still fits), else makes one;
// `finish` retires every widget the pass did not take. Retiring never deletes
// at once: by default a widget goes through `ViewLife::retire` (off the screen
// now, deleted once nothing is under way in it), so a view may redraw from
// inside an event, a menu or a drag of a widget it drops. A view whose widgets
// leave otherwise (a window gliding away) gives its own retiring; it too must
// not delete inside the widget's own event.
//
// Main thread only.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Screens/ViewLife.h"

namespace brindlecove {

template <typename Key, typename W = QWidget>
class KeyedWidgets {
public:
    using Retire = std::function<void(W*)>;
    using Fits = std::function<bool(const W&)>;

    explicit KeyedWidgets(Retire retire = [](W* w) { ViewLife::retire(w); }) : retire_(std::move(retire)) {}
    KeyedWidgets(const KeyedWidgets&) = delete;
    KeyedWidgets& operator=(const KeyedWidgets&) = delete;

    // Starts a drawing: the widgets taken until `finish` are the ones that stay.
    void begin() {
        taken_.clear();
        next_.clear();
        nextKeys_.clear();
        inOrder_ = true;
    }

    // The widget for `key`: the one made for it before while it lives and `fits`
    // accepts it (any, when `fits` is empty), else the one `make` answers; a kept
    // widget that no longer fits is retired. `make` may answer none: the key
    // shows nothing in this drawing. Taking a key twice in one drawing answers
    // the same widget and keeps its first place in the order.
    template <typename Make>
    W* take(const Key& key, Make&& make, const Fits& fits = {}) {
        // While the drawing takes the keys of the last one in its order, each is the widget
        // at the same place of the last order: no lookup, no mark (a thousand rows redrawn
        // for one that changed).
        const std::size_t at = next_.size();
        if (inOrder_ && at < orderKeys_.size() && orderKeys_[at] == key && order_[at] && (!fits || fits(*order_[at]))) {
            next_.push_back(order_[at]);
            nextKeys_.push_back(std::move(orderKeys_[at]));  // that place of the last order is not read again
            return next_.back();
        }
        if (inOrder_) {
            // From here on by key: the widgets taken so far are marked.
            inOrder_ = false;
            for (const auto& w : next_) taken_.insert(w.data());
        }
        auto it = held_.find(key);
        if (it != held_.end() && it->second && taken_.count(it->second.data())) return it->second;
        if (it != held_.end() && it->second && fits && !fits(*it->second)) {
            W* unfit = it->second;
            held_.erase(it);
            retire_(unfit);
            it = held_.end();
        }
        if (it == held_.end() || !it->second) {
            W* made = make();
            if (!made) {
                if (it != held_.end()) held_.erase(it);
                return nullptr;
            }
            it = held_.insert_or_assign(key, QPointer<W>(made)).first;
        }
        taken_.insert(it->second.data());
        next_.emplace_back(it->second);
        nextKeys_.push_back(key);
        return it->second;
    }

    // Ends the drawing: every widget held and not taken is retired and forgotten.
    void finish() { finish(retire_); }
    // The same, the widgets going by `retire` this once (a bubble gliding to where it goes).
    void finish(const Retire& retire) {
        if (inOrder_) {
            // Every take was the last order's widget at its place, each a different one held:
            // when they are as many as the widgets held, none goes.
            if (next_.size() == held_.size()) {
                order_ = std::move(next_);
                orderKeys_ = std::move(nextKeys_);
                next_.clear();
                nextKeys_.clear();
                return;
            }
            for (const auto& w : next_) taken_.insert(w.data());
        }
        for (auto it = held_.begin(); it != held_.end();) {
            if (it->second && taken_.count(it->second.data())) {
                ++it;
                continue;
            }
            W* gone = it->second;
            it = held_.erase(it);
            if (gone) retire(gone);
        }
        order_ = std::move(next_);
        orderKeys_ = std::move(nextKeys_);
        next_.clear();
        nextKeys_.clear();
        taken_.clear();
    }

    // Retires every widget held.
    void clear() {
        begin();
        finish();
    }

    // The widget held for `key`; none when none lives.
    W* find(const Key& key) const {
        auto it = held_.find(key);
        return it == held_.end() ? nullptr : it->second.data();
    }

    // The widgets the last finished drawing took, in the order taken (a
    // widget deleted since reads as null).
    const std::vector<QPointer<W>>& order() const noexcept { return order_; }

    // Every key held with its widget, in key order.
    const std::map<Key, QPointer<W>>& held() const noexcept { return held_; }

private:
    Retire retire_;
    std::map<Key, QPointer<W>> held_;
    // The widgets taken in this drawing (one widget is held for one key only).
    std::unordered_set<const W*> taken_;
    std::vector<QPointer<W>> next_;
    std::vector<Key> nextKeys_;
    std::vector<QPointer<W>> order_;
    std::vector<Key> orderKeys_;  // the key of each widget of `order_`
    bool inOrder_ = true;         // every take of this drawing so far took the last order's widget there
};

}  // namespace brindlecove
