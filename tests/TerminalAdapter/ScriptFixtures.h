#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace brindlecove::testing {

// An expected script text, byte for byte, from tests/fixtures/terminal-scripts/.
inline std::string expectedScript(const std::string& name) {
    std::ifstream in(std::string(BC_FIXTURES) + "/terminal-scripts/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace brindlecove::testing
