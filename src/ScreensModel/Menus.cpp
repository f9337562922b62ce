/*
 * Builds menu entries by kind and supplies the context's short paths and session ids. Each factory
 * starts from a default item and sets only what its kind needs, so every other field keeps the
 * header's default.
 */
#include "ScreensModel/Menus.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>

namespace brindlecove {

namespace {

// A version 4 UUID in its 36-character text form, lower case.
std::string randomUUID() {
    std::random_device device;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t word = device();
        // Each 32-bit word fills four bytes, lowest byte first.
        for (std::size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
    }
    // The high half of byte 6 becomes 4, the version, and the top two bits of byte 8 become 10,
    // the variant: 0xFF turns into 0x4F and 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before these bytes split the 32 digits into 8, 4, 4, 4 and 12, which makes up
        // the 36 characters reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace

MenuItem MenuItem::action(std::string title, std::function<void()> choose, bool checked) {
    MenuItem item;
    item.title = std::move(title);
    item.choose = std::move(choose);
    item.checked = checked;
    return item;
}

MenuItem MenuItem::heading(std::string title) {
    MenuItem item;
    item.kind = Kind::heading;
    item.title = std::move(title);
    item.enabled = false;
    return item;
}

MenuItem MenuItem::separator() {
    MenuItem item;
    item.kind = Kind::separator;
    return item;
}

MenuItem MenuItem::submenu(std::string title, std::vector<MenuItem> items) {
    MenuItem item;
    item.kind = Kind::submenu;
    item.title = std::move(title);
    item.items = std::move(items);
    return item;
}

std::string MenuContext::shortPath(const std::string& path) const {
    return PromptRules::homeAbbreviated(path, home);
}

std::string MenuContext::freshId() const {
    return newId ? newId() : randomUUID();
}

}  // namespace brindlecove
