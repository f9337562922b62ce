#pragma once

// A rig for the HUD's menus: a HUD and navigation over a manual clock, alerts
// answered from a script, predictable new ids, and a snapshot builder with the
// four places.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Ledger.h"
#include "Core/Snapshot.h"
#include "ScreensModel/Menus.h"
#include "support/ScreensModelFakes.h"

namespace brindlecove::testing {

// Answers alerts and folder panels in turn from two queues (an empty queue
// answers the first button with empty text, or no folder), keeping what was asked.
class DialogScript final : public Dialogs {
public:
    AlertAnswer run(const Alert& alert) noexcept override {
        asked.push_back(alert);
        if (whileAsked) whileAsked(alert);
        if (answers.empty()) return {};
        AlertAnswer next = answers.front();
        answers.pop_front();
        return next;
    }
    std::optional<std::string> chooseFolder(const std::string& prompt) noexcept override {
        panels.push_back(prompt);
        if (folders.empty()) return std::nullopt;
        auto next = folders.front();
        folders.pop_front();
        return next;
    }

    // Shorthands for the answers.
    static AlertAnswer button(std::size_t index, std::string text = {}) {
        return {index, 0, std::move(text)};
    }

    // Runs while an alert is up, as the world goes on meanwhile.
    std::function<void(const Alert&)> whileAsked;
    std::deque<AlertAnswer> answers;
    std::deque<std::optional<std::string>> folders;
    std::vector<Alert> asked;
    std::vector<std::string> panels;
};

// The four places as the desk feature titles them; the Drawer, Cabinet and Bin clear into the Desk.
inline std::vector<PlaceInfo> menuPlaces() {
    auto place = [](std::string id, std::string title, std::optional<PlaceID> into) {
        PlaceInfo p;
        p.id = PlaceID(std::move(id));
        p.title = std::move(title);
        p.clearsInto = std::move(into);
        return p;
    };
    return {place("desk", "Desk", std::nullopt), place("drawer", "Drawer", PlaceID::desk),
            place("cabinet", "Cabinet", PlaceID::desk), place("bin", "Bin", PlaceID::desk)};
}

inline SessionRecord filed(std::string id, PlaceID place, std::optional<std::string> project = std::nullopt,
                           std::optional<std::string> cwd = std::nullopt) {
    SessionRecord r = record(std::move(id), std::move(project), std::move(cwd));
    r.place = std::move(place);
    return r;
}

inline ProjectRecord group(std::string name, std::vector<std::string> sessions = {},
                           std::optional<std::string> folder = std::nullopt,
                           std::vector<PlaceID> places = {}) {
    return ProjectRecord{std::move(name), std::move(sessions), std::move(folder), std::move(places)};
}

// Records listed in `order` as given (ended ones go in `history`), with the four places.
inline Snapshot menuSnapshot(std::vector<SessionRecord> records, std::vector<ProjectRecord> projects = {},
                             std::vector<PlaceInfo> places = menuPlaces()) {
    std::vector<std::string> order, history;
    for (const auto& r : records) (r.life.isLive() || r.place ? order : history).push_back(r.id);
    return Snapshot(Ledger(std::move(records), std::move(order), std::move(history), std::move(projects),
                           std::move(places), {}));
}

struct MenuRig {
    explicit MenuRig(Snapshot first = menuSnapshot({})) : hud(std::move(first)) {}

    HUDRig hud;
    Navigation nav;
    DialogScript dialogs;
    int ids = 0;
    MenuContext context{hud.hud,       nav,          dialogs,
                        hud.scheduler, "/Users/ann", [this] { return "new-" + std::to_string(++ids); },
                        true};

    void show(PlaceID place) { nav.setTab(Navigation::Tab{std::move(place)}); }
    const std::vector<AnyTrigger>& sent() const { return hud.sent; }
};

// A menu as lines: "-" for a separator, "[x] " before a checked title, "<title> >"
// for a submenu followed by its items indented by two spaces.
inline void outlineInto(const Menu& menu, const std::string& indent, std::vector<std::string>& lines) {
    for (const MenuItem& item : menu) {
        switch (item.kind) {
            case MenuItem::Kind::separator:
                lines.push_back(indent + "-");
                break;
            case MenuItem::Kind::submenu:
                lines.push_back(indent + item.title + " >");
                outlineInto(item.items, indent + "  ", lines);
                break;
            case MenuItem::Kind::heading:
            case MenuItem::Kind::action:
                lines.push_back(indent + (item.checked ? "[x] " : "") + item.title);
                break;
        }
    }
}

inline std::vector<std::string> outline(const Menu& menu) {
    std::vector<std::string> lines;
    outlineInto(menu, "", lines);
    return lines;
}

// The item reached through these titles (submenus first); none when there is no such item.
inline const MenuItem* itemAt(const Menu& menu, const std::vector<std::string>& path) {
    const Menu* level = &menu;
    const MenuItem* found = nullptr;
    for (const auto& title : path) {
        found = nullptr;
        for (const auto& item : *level) {
            if (item.kind != MenuItem::Kind::separator && item.title == title) {
                found = &item;
                break;
            }
        }
        if (!found) return nullptr;
        level = &found->items;
    }
    return found;
}

// Triggers as "<name> <json>" lines, readable when a comparison fails.
inline std::vector<std::string> described(const std::vector<AnyTrigger>& triggers) {
    std::vector<std::string> lines;
    for (const auto& t : triggers) lines.push_back(std::string(t.traceName()) + " " + dumpJson(t.toJson()));
    return lines;
}

// Chooses the item at that path; false when it is missing or is no action.
inline bool choose(const Menu& menu, const std::vector<std::string>& path) {
    const MenuItem* item = itemAt(menu, path);
    if (!item || item->kind != MenuItem::Kind::action || !item->choose) return false;
    item->choose();
    return true;
}

}  // namespace brindlecove::testing
