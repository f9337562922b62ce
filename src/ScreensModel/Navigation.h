#pragma once

// Where the user is in the HUD: the selected tab, the row whose swipe actions
// are open, the rows sliding out before an eject, and per place the need keys
// already seen. Main thread only; every property is published.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Kernel/Lifeline.h"
#include "Kernel/PlaceID.h"
#include "Kernel/Signal.h"
#include "ScreensModel/ScreensPorts.h"
#include "WindowFeature/Published.h"

namespace brindlecove {

class Navigation {
public:
    using Keys = std::set<std::string>;

    // The selected tab: a place.
    struct Tab {
        PlaceID place;
        static Tab placeTab(PlaceID id) { return Tab{std::move(id)}; }
        bool operator==(const Tab&) const = default;
    };

    Navigation()  {}
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    WillChange willChange;

    const Tab& tab() const noexcept { return tab_.get(); }
    const std::optional<std::string>& swiped() const noexcept { return swiped_.get(); }
    const std::set<std::string>& ejecting() const noexcept { return ejecting_.get(); }
    const std::map<PlaceID, Keys>& acknowledged() const noexcept { return acknowledged_.get(); }
    Signal<const Tab&>& tabPublisher() noexcept { return tab_.publisher(); }

    // Assigned directly; each assignment announces.
    void setTab(Tab tab) { tab_.set(std::move(tab)); }
    void setSwiped(std::optional<std::string> id) { swiped_.set(std::move(id)); }
    void setEjecting(std::set<std::string> ids) { ejecting_.set(std::move(ids)); }

    // The need keys the user has seen in a place; nothing happens when they are
    // already the place's acknowledged keys.
    void acknowledge(const Keys& keys, const PlaceID& in);
    // Marks the rows as sliding out and, once the slide is over, runs `then`
    // and takes the ids out of `ejecting` again. A row already sliding is not
    // ejected twice: when every id is sliding already, nothing happens.
    void slideOut(const std::vector<std::string>& ids, std::function<void()> then, Scheduler& scheduler);

private:
    Published<Tab> tab_{willChange, Tab{PlaceID::desk}};
    Published<std::optional<std::string>> swiped_{willChange, std::nullopt};
    Published<std::set<std::string>> ejecting_{willChange, {}};
    Published<std::map<PlaceID, Keys>> acknowledged_{willChange, {}};
    // The slide's timer holds the model weakly through this.
    Lifeline<Navigation> life_{*this};
};

}  // namespace brindlecove
