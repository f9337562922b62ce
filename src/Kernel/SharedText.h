#pragma once

#include <array>
#include <atomic>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace brindlecove {

// An optional text whose one copy is shared by every holder of the same value (see `TextPool`):
// a counted handle on an unchanging string, the size of a pointer. It reads like
// `std::optional<std::string>` (empty is absent) and compares by value. Copies may live on any thread.
class SharedText {
public:
    SharedText() noexcept = default;
    SharedText(std::nullopt_t) noexcept {}
    SharedText(std::string text);
    SharedText(const char* text) : SharedText(std::string(text)) {}
    SharedText(const std::optional<std::string>& text) : SharedText(text ? SharedText(*text) : SharedText()) {}
    SharedText(std::optional<std::string>&& text)
        : SharedText(text ? SharedText(std::move(*text)) : SharedText()) {}
    SharedText(const SharedText& other) noexcept : block_(other.block_) { hold(); }
    SharedText(SharedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    SharedText& operator=(SharedText other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~SharedText() { release(); }

    bool has_value() const noexcept { return block_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    const std::string& operator*() const noexcept { return block_->text; }
    const std::string* operator->() const noexcept { return &block_->text; }
    // The text, or null when absent.
    const std::string* get() const noexcept { return block_ ? &block_->text : nullptr; }
    // Throws `std::bad_optional_access` when absent.
    const std::string& value() const;
    std::string value_or(std::string fallback) const { return block_ ? block_->text : std::move(fallback); }
    void reset() noexcept { *this = SharedText(); }
    operator std::optional<std::string>() const {
        return block_ ? std::optional<std::string>(block_->text) : std::nullopt;
    }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
        return a.block_ == b.block_ || (a.block_ && b.block_ && a.block_->text == b.block_->text);
    }
    friend bool operator==(const SharedText& a, const std::optional<std::string>& b) noexcept {
        return a ? b && *a == *b : !b;
    }
    friend bool operator==(const SharedText& a, const std::string& b) noexcept { return a && *a == b; }
    friend bool operator==(const SharedText& a, const char* b) noexcept { return a && *a == b; }
    friend bool operator==(const SharedText& a, std::nullopt_t) noexcept { return !a; }

private:
    friend class TextPool;
    struct Block {
        std::atomic<unsigned long> holders{1};
        const std::string text;
    };
    void hold() noexcept {
        if (block_) block_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept {
        if (block_ && block_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
        block_ = nullptr;
    }

    Block* block_ = nullptr;
};

std::ostream& operator<<(std::ostream& out, const SharedText& text);

// The one copy of each distinct text that the records read through it share. Any thread may
// ask at once; a value nobody else holds any more is forgotten at the next `prune`.
class TextPool {
public:
    SharedText text(std::string_view value);
    // Forgets the values held by the pool alone.
    void prune();

private:
    struct Shard {
        std::mutex lock;
        // Keyed by the held text itself, which never moves.
        std::unordered_map<std::string_view, SharedText> texts;
    };
    std::array<Shard, 16> shards_;
};

}  // namespace brindlecove
