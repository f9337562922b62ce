#pragma once

// Which groups get a section in a place's list, and the working folders the
// new-session and new-group menus offer as recent. A group is identified by
// its name.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Core/Snapshot.h"
#include "Kernel/PlaceID.h"

namespace brindlecove::Grouping {

inline constexpr std::size_t recentLimit = 8;

// In the order given: the groups without members (except on the Desk), those
// pinned to the place, and those with a member among the present ids.
std::vector<ProjectRecord> active(const std::vector<ProjectRecord>& projects,
                                  const std::vector<std::string>& present, const PlaceID& in);
// The same, with the present ids known by a question.
std::vector<ProjectRecord> active(const std::vector<ProjectRecord>& projects,
                                  const std::function<bool(const std::string&)>& present, const PlaceID& in);

// Up to eight distinct working folders, in the order of the list's rows and
// then of the history, each at its first use.
std::vector<std::string> recentFolders(const Snapshot& snapshot);

}  // namespace brindlecove::Grouping
