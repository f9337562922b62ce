#pragma once

// The one JSON layer of the program: a strict reader, the writers, and the
// codec trait every record plugs into.
//
// Reading rules: a required key must be present, not null, and of the right
// type (an integer only from an integer number, a flag only from a boolean);
// an optional key may be missing or null; unknown keys are ignored. Nothing
// here throws out of the reader.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Kernel/Result.h"

namespace brindlecove {

using Json = nlohmann::json;

// The deepest nesting of arrays and objects the reader accepts. Copying,
// comparing and writing a value recurse once per level, so a deeper text is
// refused before it becomes a value; every format the program reads stays far
// below this.
inline constexpr std::size_t kJsonDepthLimit = 128;

// Parses bytes without exceptions; a malformed text, or one nested deeper than
// `kJsonDepthLimit`, is an error. A number too large for a double (1e400) reads
// as null: an optional key holding one counts as absent, a required one fails
// as a wrong type does. Every JSON text from outside goes through here.
Result<Json> parseJson(std::string_view bytes);
// The same, answering a discarded value (`is_discarded()`) for either error.
Json parseJsonOrDiscarded(std::string_view bytes);

// Compact text with sorted keys; invalid UTF-8 is replaced, never thrown.
std::string dumpJson(const Json& value);
// Compact, sorted, and every "/" written as "\/" (the state files and stored triggers).
std::string dumpJsonEscapingSlashes(const Json& value);
// Escapes "/" in an already dumped text (a slash can only stand inside a string).
std::string escapeSlashes(std::string_view dumped);

// Real numbers are written through this one helper: a whole number within
// range is written without a fraction (1714564800), any other as the
// shortest text that reads back the same.
Json realJson(double value);

// Fixed notation text of a real, never exponent form ("1714564800.0", "0.25").
std::string fixedText(double value);

// What a type needs to be read and written. The default asks the type itself:
// `static Result<T> fromJson(const Json&)` and `Json toJson() const`.
template <class T, class = void>
struct JsonCodec {
    static Result<T> decode(const Json& j) { return T::fromJson(j); }
    static Json encode(const T& v) { return v.toJson(); }
};

template <>
struct JsonCodec<bool> {
    static Result<bool> decode(const Json& j) {
        if (!j.is_boolean()) return Error{"expected a boolean"};
        return j.get<bool>();
    }
    static Json encode(bool v) { return v; }
};

template <class T>
struct JsonCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static Result<T> decode(const Json& j) {
        if (!j.is_number_integer()) return Error{"expected an integer"};
        if (j.is_number_unsigned()) {
            auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                return Error{"integer out of range"};
            return static_cast<T>(u);
        }
        auto s = j.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (s < 0) return Error{"expected a non-negative integer"};
            if (static_cast<std::uint64_t>(s) > std::numeric_limits<T>::max())
                return Error{"integer out of range"};
        } else {
            if (s < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                s > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                return Error{"integer out of range"};
        }
        return static_cast<T>(s);
    }
    static Json encode(T v) { return v; }
};

template <>
struct JsonCodec<double> {
    static Result<double> decode(const Json& j) {
        if (!j.is_number()) return Error{"expected a number"};
        return j.get<double>();
    }
    static Json encode(double v) { return realJson(v); }
};

template <>
struct JsonCodec<std::string> {
    static Result<std::string> decode(const Json& j) {
        if (!j.is_string()) return Error{"expected a string"};
        return j.get<std::string>();
    }
    static Json encode(const std::string& v) { return v; }
};

template <class T>
struct JsonCodec<std::vector<T>> {
    static Result<std::vector<T>> decode(const Json& j) {
        if (!j.is_array()) return Error{"expected an array"};
        std::vector<T> out;
        out.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            auto r = JsonCodec<T>::decode(j[i]);
            if (!r) {
                std::string where = "[";
                where.append(std::to_string(i)).append("]: ").append(r.error().message);
                return Error{std::move(where)};
            }
            out.push_back(std::move(r).value());
        }
        return out;
    }
    static Json encode(const std::vector<T>& v) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(JsonCodec<T>::encode(e));
        return a;
    }
};

template <class T>
struct JsonCodec<std::set<T>> {
    static Result<std::set<T>> decode(const Json& j) {
        auto r = JsonCodec<std::vector<T>>::decode(j);
        if (!r) return r.error();
        return std::set<T>(r.value().begin(), r.value().end());
    }
    static Json encode(const std::set<T>& v) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(JsonCodec<T>::encode(e));
        return a;
    }
};

template <class T>
struct JsonCodec<std::map<std::string, T>> {
    static Result<std::map<std::string, T>> decode(const Json& j) {
        if (!j.is_object()) return Error{"expected an object"};
        std::map<std::string, T> out;
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto r = JsonCodec<T>::decode(it.value());
            if (!r) {
                std::string where = it.key();
                where.append(": ").append(r.error().message);
                return Error{std::move(where)};
            }
            out.emplace(it.key(), std::move(r).value());
        }
        return out;
    }
    static Json encode(const std::map<std::string, T>& v) {
        Json o = Json::object();
        for (const auto& [k, e] : v) o[k] = JsonCodec<T>::encode(e);
        return o;
    }
};

template <class T>
Result<T> decodeJson(const Json& j) {
    return JsonCodec<T>::decode(j);
}
template <class T>
Json encodeJson(const T& v) {
    return JsonCodec<T>::encode(v);
}

// Reads one JSON object field by field, keeping the first error.
//
//   ObjectReader r(j);
//   Foo foo{r.req<std::string>("id"), r.opt<int>("count")};
//   return r.finish(std::move(foo));
class ObjectReader {
public:
    explicit ObjectReader(const Json& j, std::string_view what = "object");

    bool ok() const noexcept { return error_.empty(); }
    const std::string& error() const noexcept { return error_; }
    const Json& json() const noexcept { return j_; }

    // True when the key is present and not null.
    bool has(std::string_view key) const;

    template <class T>
    T req(std::string_view key) {
        const Json* v = find(key);
        if (!v) {
            fail(std::string(key), "missing");
            return T{};
        }
        auto r = JsonCodec<T>::decode(*v);
        if (!r) {
            fail(std::string(key), r.error().message);
            return T{};
        }
        return std::move(r).value();
    }

    template <class T>
    std::optional<T> opt(std::string_view key) {
        const Json* v = find(key);
        if (!v) return std::nullopt;
        auto r = JsonCodec<T>::decode(*v);
        if (!r) {
            fail(std::string(key), r.error().message);
            return std::nullopt;
        }
        return std::move(r).value();
    }

    // Lenient per-key reading: a missing, null or unreadable key gives the default.
    template <class T>
    T orDefault(std::string_view key, T fallback) const {
        const Json* v = find(key);
        if (!v) return fallback;
        auto r = JsonCodec<T>::decode(*v);
        return r ? std::move(r).value() : std::move(fallback);
    }

    // Records an error of the caller's own (a value out of its allowed set, say).
    void fail(const std::string& key, const std::string& message);

    template <class T>
    Result<T> finish(T value) const {
        if (!ok()) return Error{error_};
        return value;
    }

private:
    const Json* find(std::string_view key) const;

    const Json& j_;
    std::string error_;
};

// Writes an object field by field; absent optionals are left out.
class ObjectWriter {
public:
    template <class T>
    ObjectWriter& put(const std::string& key, const T& v) {
        j_[key] = JsonCodec<T>::encode(v);
        return *this;
    }
    template <class T>
    ObjectWriter& put(const std::string& key, const std::optional<T>& v) {
        if (v) j_[key] = JsonCodec<T>::encode(*v);
        return *this;
    }
    ObjectWriter& raw(const std::string& key, Json v) {
        j_[key] = std::move(v);
        return *this;
    }
    Json done() { return std::move(j_); }

private:
    Json j_ = Json::object();
};

// Tagged variants are written {"case":{payload}}; reading needs exactly one key
// that names a known case. Answers the case name found, or an error.
Result<std::string> taggedCase(const Json& j, std::initializer_list<std::string_view> cases);
Json tagged(const std::string& name, Json payload = Json::object());

}  // namespace brindlecove
