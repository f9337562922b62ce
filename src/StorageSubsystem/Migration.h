#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ClosedFeature/ClosedState.h"
#include "FileAdapter/Paths.h"
#include "Kernel/Json.h"
#include "SessionsFeature/SessionsState.h"
#include "WindowFeature/WindowSettings.h"

namespace brindlecove {

// Brings the settings of older versions (user-defaults domains and the titles
// file) into the separate state files, once: the marker
// state/.migrated-from-defaults records that it ran.
namespace Migration {

// The names of the domains to read: HUD_DEFAULTS_SUITE's one when it is set,
// else the two older ones, in order.
std::vector<std::string> domains();

// A domain's keys and values, or nothing when the domain does not exist.
using DomainReader = std::function<std::optional<Json>(const std::string& name)>;

// Reads domains from the user-defaults files in `folder`: a domain exists when
// its file does (an unreadable file then reads as an empty domain).
DomainReader defaultsReader(std::filesystem::path folder);
// The same on the user's standard defaults folder.
DomainReader standardDefaultsReader();

struct Merged {
    SessionsState sessions;
    ClosedState closed;
    WindowSettings window;
    bool operator==(const Merged&) const = default;
};

// Joins the domains, in order (a later one wins where values conflict), with the titles.
Merged merge(const std::vector<Json>& domains, const std::map<std::string, std::string>& titles);

// Writes state/sessions.json, state/closed.json and state/window.json where
// they do not exist yet, then the marker; nothing at all when the marker exists.
void runIfNeeded(const Paths& paths, const std::vector<std::string>& names, const DomainReader& read);

}  // namespace Migration

}  // namespace brindlecove
