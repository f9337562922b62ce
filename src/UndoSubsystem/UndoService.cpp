#include "UndoSubsystem/UndoService.h"
#include <algorithm>
#include <new>

#include "Kernel/Escaped.h"

namespace brindlecove {

void UndoService::remember(const std::string& did, bool offered,
                           const std::vector<StoredTrigger>& reverse) noexcept {
    try {
        ++numbered_;
        UndoEntry entry{numbered_, did, offered, reverse};
        willChange();
        entries_.push_back(std::move(entry));
        if (entries_.size() > kDepth) {
            willChange();
            entries_.erase(entries_.begin(), entries_.end() - static_cast<std::ptrdiff_t>(kDepth));
        }
    } catch (const std::bad_alloc&) {
        // Out of memory while copying the triggers: the action simply cannot be undone.
    } catch (...) {
        BC_ESCAPED();
        // Anything else is a fault: told once, with the same answer.
    }
}

void UndoService::forget(std::int64_t id) noexcept {
    try {
        willChange();
    } catch (...) {
        BC_ESCAPED();
        // An observer's failure does not keep the entry in the list.
    }
    std::erase_if(entries_, [id](const UndoEntry& entry) { return entry.id == id; });
}

}  // namespace brindlecove
