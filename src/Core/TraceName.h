#pragma once

#include <string>
#include <string_view>

namespace brindlecove {

// The trace name of a trigger or step type: the type's own name as the
// catalogue writes it, with type arguments in angle brackets.
//
// A plain record declares `static constexpr std::string_view kTraceName = "MoveSession";`.
// A generic one declares `static const std::string& traceName()` and builds its
// name once from its argument, e.g. "HandOver<" + T's name + ">".
template <class T>
std::string_view traceNameOf() {
    if constexpr (requires { T::kTraceName; }) {
        return T::kTraceName;
    } else {
        return T::traceName();
    }
}

// Helper for generic records: "Outer<Inner>".
inline std::string genericName(std::string_view outer, std::string_view inner) {
    std::string s(outer);
    s += '<';
    s += inner;
    s += '>';
    return s;
}

}  // namespace brindlecove
