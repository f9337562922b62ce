#pragma once

// The list of recent undoable actions, held in memory for the life of the
// process: each remembered action gets the next number (from 1, never reused),
// and only the newest entries are kept. The window offers an entry only when
// its number is larger than any it has seen, which the numbering guarantees.

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Undo.h"
#include "Kernel/Config.h"
#include "Kernel/Signal.h"

namespace brindlecove {

class UndoService final : public UndoHistory {
public:
    // Entries kept after every remember.
    static constexpr std::size_t kDepth = static_cast<std::size_t>(Config::Undo::depth);

    UndoService() = default;
    UndoService(const UndoService&) = delete;
    UndoService& operator=(const UndoService&) = delete;

    // Oldest first, newest last.
    const std::vector<UndoEntry>& entries() const noexcept { return entries_; }
    // The number given to the latest entry; 0 before the first.
    std::int64_t numbered() const noexcept { return numbered_; }

    void remember(const std::string& did, bool offered,
                  const std::vector<StoredTrigger>& reverse) noexcept override;
    // Announced even when no entry has that number.
    void forget(std::int64_t id) noexcept override;

    // Announced before every change of `entries`.
    WillChange willChange;

private:
    std::vector<UndoEntry> entries_;
    std::int64_t numbered_ = 0;
};

}  // namespace brindlecove
