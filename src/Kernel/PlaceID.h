#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "Kernel/Json.h"

namespace brindlecove {

// The id of a place. Any text is a valid id, the empty one too; comparison is exact.
struct PlaceID {
    std::string rawValue;

    PlaceID() = default;
    PlaceID(std::string raw) : rawValue(std::move(raw)) {}  // NOLINT(implicit)
    PlaceID(const char* raw) : rawValue(raw) {}            // NOLINT(implicit)

    bool operator==(const PlaceID&) const = default;
    auto operator<=>(const PlaceID&) const = default;

    static const PlaceID desk;
    static const PlaceID bin;
};

inline const PlaceID PlaceID::desk{"desk"};
inline const PlaceID PlaceID::bin{"bin"};

template <>
struct JsonCodec<PlaceID> {
    static Result<PlaceID> decode(const Json& j) {
        if (!j.is_string()) return Error{"expected a place id"};
        return PlaceID{j.get<std::string>()};
    }
    static Json encode(const PlaceID& p) { return p.rawValue; }
};

}  // namespace brindlecove

template <>
struct std::hash<brindlecove::PlaceID> {
    std::size_t operator()(const brindlecove::PlaceID& p) const noexcept {
        return std::hash<std::string>{}(p.rawValue);
    }
};
