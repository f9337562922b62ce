#include "Kernel/Json.h"

#include <charconv>
#include <cmath>

namespace brindlecove {

bool nestedWithin(std::string_view bytes, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (inString) {
            if (c == '\\') ++i;  // the escaped character cannot end the string
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > limit) return false;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return true;
}

Json parseJsonOrDiscarded(std::string_view bytes) {
    if (!nestedWithin(bytes)) return Json(Json::value_t::discarded);
    return Json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

Result<Json> parseJson(std::string_view bytes) {
    if (!nestedWithin(bytes)) return Error{"JSON nested too deeply"};
    Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded()) return Error{"malformed JSON"};
    return j;
}

std::string dumpJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dumpJson(const OrderedJson& value) {
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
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
