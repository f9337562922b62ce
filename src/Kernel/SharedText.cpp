/*
 * Pools equal strings in shards, each under its own lock: `text` hands out counted handles, and
 * `prune` drops entries that only the pool holds.
 */
#include "Kernel/SharedText.h"

#include <functional>
#include <ostream>

namespace brindlecove {

SharedText::SharedText(std::string text) : block_(new Block{{1}, std::move(text)}) {}

const std::string& SharedText::value() const {
    if (!block_) throw std::bad_optional_access();
    return block_->text;
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) {
    return text ? out << '"' << *text << '"' : out << "(none)";
}

SharedText TextPool::text(std::string_view value) {
    Shard& shard = shards_[std::hash<std::string_view>{}(value) % shards_.size()];
    std::lock_guard<std::mutex> hold(shard.lock);
    auto it = shard.texts.find(value);
    if (it != shard.texts.end()) return it->second;
    SharedText made{std::string(value)};
    // The key views the block's own string, not the caller's `value`, so it stays valid as long as
    // the entry.
    shard.texts.emplace(std::string_view(*made), made);
    return made;
}

void TextPool::prune() {
    for (Shard& shard : shards_) {
        std::lock_guard<std::mutex> hold(shard.lock);
        std::erase_if(shard.texts, [](const auto& entry) {
            // A count of 1 is the pool's own handle; `text` needs this lock to copy it.
            return entry.second.block_->holders.load(std::memory_order_acquire) == 1;
        });
    }
}

}  // namespace brindlecove
