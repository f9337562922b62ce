#include "FileAdapter/JsonFile.h"

#include <cmath>

namespace brindlecove {

bool allFinite(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_float:
            return std::isfinite(value.get<double>());
        case Json::value_t::array:
        case Json::value_t::object:
            for (const auto& e : value)
                if (!allFinite(e)) return false;
            return true;
        default:
            return true;
    }
}

std::optional<std::string> stateFileText(const Json& value) {
    if (!allFinite(value)) return std::nullopt;
    return dumpJsonEscapingSlashes(value);
}

}  // namespace brindlecove
