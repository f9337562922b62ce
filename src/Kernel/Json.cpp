#include "Kernel/Json.h"

#include <charconv>
#include <cmath>

namespace brindlecove {

namespace {

bool startsNumber(char c) { return c == '-' || (c >= '0' && c <= '9'); }
bool inNumber(char c) { return startsNumber(c) || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// True when the number text is too large for a double. The parser refuses such
// a number outright; one too small to tell from zero reads as zero there, so it
// is left alone.
bool overflows(std::string_view number) {
    double value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc::result_out_of_range) return false;
    // Decide overflow from the decimal exponent of the first significant digit.
    std::size_t i = number.empty() || number[0] != '-' ? 0 : 1;
    long long magnitude = 0;
    bool significant = false;
    bool fraction = false;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        char c = number[i];
        if (c == '.') {
            fraction = true;
        } else if (!significant && c == '0') {
            if (fraction) --magnitude;
        } else if (!significant) {
            significant = true;
            if (fraction) --magnitude;
        } else if (!fraction) {
            ++magnitude;
        }
    }
    long long exponent = 0;
    if (i < number.size()) {
        std::string_view digits = number.substr(i + 1);
        bool negative = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
        for (char c : digits) {
            if (c < '0' || c > '9') break;
            if (exponent < 100000000) exponent = exponent * 10 + (c - '0');
        }
        if (negative) exponent = -exponent;
    }
    return magnitude + exponent > 0;
}

// One walk over the bytes: false when nesting goes deeper than the limit; a
// number too large for a double is written as null into `replaced` (left empty
// when there is none), so such a value reads as null rather than making the
// whole text unreadable.
bool prescan(std::string_view bytes, std::size_t limit, std::string& replaced) {
    std::size_t depth = 0;
    std::size_t copied = 0;
    bool inString = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (inString) {
            if (c == '\\') ++i;  // the escaped character cannot end the string
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            if (depth > 0) --depth;
        } else if (startsNumber(c)) {
            std::size_t end = i + 1;
            while (end < bytes.size() && inNumber(bytes[end])) ++end;
            if (overflows(bytes.substr(i, end - i))) {
                replaced.append(bytes.substr(copied, i - copied));
                replaced += "null";
                copied = end;
            }
            i = end - 1;
        }
    }
    if (copied > 0) replaced.append(bytes.substr(copied));
    return true;
}

}  // namespace

Json parseJsonOrDiscarded(std::string_view bytes) {
    std::string replaced;
    if (!prescan(bytes, kJsonDepthLimit, replaced)) return Json(Json::value_t::discarded);
    if (!replaced.empty()) bytes = replaced;
    return Json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

Result<Json> parseJson(std::string_view bytes) {
    std::string replaced;
    if (!prescan(bytes, kJsonDepthLimit, replaced)) return Error{"JSON nested too deeply"};
    if (!replaced.empty()) bytes = replaced;
    Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded()) return Error{"malformed JSON"};
    return j;
}

std::string dumpJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string escapeSlashes(std::string_view dumped) {
    std::string out;
    out.reserve(dumped.size() + 8);
    for (char c : dumped) {
        if (c == '/') out += "\\/";
        else out += c;
    }
    return out;
}

std::string dumpJsonEscapingSlashes(const Json& value) {
    return escapeSlashes(dumpJson(value));
}

Json realJson(double value) {
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

std::string fixedText(double value) {
    if (!std::isfinite(value)) return "0.0";
    // Shortest fixed text that reads back the same, with at least one decimal.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string s(buf, res.ptr);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

ObjectReader::ObjectReader(const Json& j, std::string_view what) : j_(j) {
    if (!j_.is_object()) error_ = "expected " + std::string(what) + " to be a JSON object";
}

bool ObjectReader::has(std::string_view key) const { return find(key) != nullptr; }

const Json* ObjectReader::find(std::string_view key) const {
    if (!j_.is_object()) return nullptr;
    auto it = j_.find(key);
    if (it == j_.end() || it->is_null()) return nullptr;
    return &*it;
}

void ObjectReader::fail(const std::string& key, const std::string& message) {
    if (error_.empty()) error_ = key + ": " + message;
}

Result<std::string> taggedCase(const Json& j, std::initializer_list<std::string_view> cases) {
    if (!j.is_object()) return Error{"expected a tagged object"};
    std::string found;
    int count = 0;
    for (auto it = j.begin(); it != j.end(); ++it) {
        for (auto c : cases) {
            if (it.key() == c) {
                found = it.key();
                ++count;
            }
        }
    }
    if (count != 1) return Error{count == 0 ? "no known case" : "more than one case"};
    return found;
}

Json tagged(const std::string& name, Json payload) {
    Json o = Json::object();
    o[name] = std::move(payload);
    return o;
}

}  // namespace brindlecove
