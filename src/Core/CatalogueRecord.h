#pragma once

// The shape shared by the catalogue's triggers and steps: each record lists its stored
// fields once, in declaration order, and gets its JSON and its field-by-field equality
// from that list.
//
//   struct MoveSession {
//       ...
//       std::string session;
//       PlaceID to;
//       static constexpr auto fields() {
//           return std::tuple{field("session", &MoveSession::session), field("to", &MoveSession::to)};
//       }
//       BC_FIELDS_JSON(MoveSession)
//   };
//
// Writing: one key per field; an absent optional is left out. Reading: every other field is
// required, an optional may be missing or null, unknown keys are ignored. A record without
// fields writes {} and reads from any JSON value.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/CanonicalText.h"
#include "Kernel/Json.h"

namespace brindlecove {

template <class T, class M>
struct Field {
    std::string_view key;
    M T::*member;
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member) {
    return {key, member};
}

namespace detail {
template <class M>
struct OptionalOf {
    static constexpr bool value = false;
};
template <class M>
struct OptionalOf<std::optional<M>> {
    static constexpr bool value = true;
    using Inner = M;
};

template <class T, class M>
void readField(ObjectReader& reader, T& value, const Field<T, M>& f) {
    if constexpr (OptionalOf<M>::value) {
        value.*(f.member) = reader.opt<typename OptionalOf<M>::Inner>(f.key);
    } else {
        value.*(f.member) = reader.req<M>(f.key);
    }
}

// Texts compare as Unicode text; everything else by its own equality.
inline bool sameValue(const std::string& a, const std::string& b) {
    return canonicallyEqual(std::string_view(a), std::string_view(b));
}
inline bool sameValue(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return canonicallyEqual(a, b);
}
inline bool sameValue(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return canonicallyEqual(a, b);
}
template <class M>
bool sameValue(const M& a, const M& b) {
    return a == b;
}
}  // namespace detail

template <class T>
Json fieldsToJson(const T& value) {
    ObjectWriter w;
    std::apply([&](const auto&... f) { (w.put(std::string(f.key), value.*(f.member)), ...); }, T::fields());
    return w.done();
}

template <class T>
Result<T> fieldsFromJson(const Json& j) {
    if constexpr (std::tuple_size_v<decltype(T::fields())> == 0) {
        return T{};
    } else {
        ObjectReader reader(j);
        T value{};
        std::apply([&](const auto&... f) { (detail::readField(reader, value, f), ...); }, T::fields());
        return reader.finish(std::move(value));
    }
}

// Field-by-field equality where canonically equivalent texts are equal.
template <class T>
bool canonicallySameFields(const T& a, const T& b) {
    return std::apply(
        [&](const auto&... f) { return (detail::sameValue(a.*(f.member), b.*(f.member)) && ...); },
        T::fields());
}

}  // namespace brindlecove

// The JSON members of a record that lists its fields.
#define BC_FIELDS_JSON(Type)                                                    \
    ::brindlecove::Json toJson() const {                                        \
        return fieldsToJson(*this);                                             \
    }                                                                           \
    static ::brindlecove::Result<Type> fromJson(const ::brindlecove::Json& j) { \
        return fieldsFromJson<Type>(j);                                         \
    }

// JSON and plain field equality.
#define BC_RECORD(Type)                           \
    bool operator==(const Type&) const = default; \
    BC_FIELDS_JSON(Type)

// JSON and equality where canonically equivalent texts are equal.
#define BC_TEXT_RECORD(Type)                                       \
    bool operator==(const Type& other) const {                     \
        return ::brindlecove::canonicallySameFields(*this, other); \
    }                                                              \
    BC_FIELDS_JSON(Type)
