#include "Kernel/JsonStream.h"

#include <gtest/gtest.h>

#include <random>

namespace brindlecove {
namespace {

// Texts that the serializer treats differently: escapes, control characters, text beyond
// ASCII, invalid UTF-8 (replaced), the empty text.
const char* const kTexts[] = {"",     "plain", "quote \" and \\", "tab\tline\nbell\x07", "naïve ☃ 𝄞",
                              "cut \xE2\x98", "bad \xFF byte", "slash / kept", "{\"looks\": [\"like json\"]}",
                              "delete \x7f", "unit \x1f sep"};

struct Random {
    std::mt19937 gen;
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); }

    Json scalar() {
        switch (pick(7)) {
            case 0: return nullptr;
            case 1: return pick(2) == 1;
            case 2: return pick(2000) - 1000;
            case 3: return 1714564800.25 + pick(100);
            default: return std::string(kTexts[pick(std::size(kTexts))]);
        }
    }
    Json tree(int depth) {
        if (depth == 0 || pick(3) == 0) return scalar();
        Json out = pick(2) ? Json::object() : Json::array();
        for (int n = pick(5); n > 0; --n) {
            if (out.is_object()) out[std::string(kTexts[pick(std::size(kTexts))]) + std::to_string(pick(3))] = tree(depth - 1);
            else out.push_back(tree(depth - 1));
        }
        return out;
    }
};

// Writes `v` through the stream, opening containers piece by piece or handing them over whole.
void write(JsonStream& out, const Json& v, Random& r) {
    if (!v.is_structured() || r.pick(3) == 0) {
        // A scalar through its own call or as a `Json`.
        if (v.is_string() && r.pick(2)) out.text(v.get_ref<const std::string&>());
        else if (v.is_boolean() && r.pick(2)) out.boolean(v.get<bool>());
        else if (v.is_null() && r.pick(2)) out.null();
        else out.value(v);
        return;
    }
    if (v.is_object()) {
        out.object();
        for (auto it = v.begin(); it != v.end(); ++it) {
            out.key(it.key());
            write(out, it.value(), r);
        }
    } else {
        out.array();
        for (const Json& e : v) write(out, e, r);
    }
    out.end();
}

TEST(JsonStream, WritesTheBytesOfTheIndentedDumpOfTheSameTree) {
    Random r{std::mt19937(7)};
    for (int i = 0; i < 400; ++i) {
        const Json tree = r.tree(5);
        std::string got;
        // A small buffer, so pieces reach the sink at every kind of boundary.
        JsonStream out([&](std::string_view piece) { got.append(piece); return true; }, 1 + r.pick(40));
        write(out, tree, r);
        ASSERT_TRUE(out.finish());
        ASSERT_EQ(got, tree.dump(2, ' ', false, Json::error_handler_t::replace)) << i;
    }
}

TEST(JsonStream, AFailedWriteIsToldAtTheEndAndNothingMoreIsOffered) {
    int calls = 0;
    JsonStream out([&](std::string_view) { return ++calls > 1; }, 4);
    out.array().value("first piece").value("second piece").end();
    EXPECT_FALSE(out.finish());
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace brindlecove
