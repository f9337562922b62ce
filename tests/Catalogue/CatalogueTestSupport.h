/*
 * Gives the catalogue tests a table form for steps of different types, and helpers that check
 * JSON. stepCase hides a step's type but keeps its target's type_index, which FakePorts turns into
 * the matching fake and its call log. expectCodes and readError work on the concrete type instead,
 * one for a round trip and the other for the error of a failed read.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "Core/Step.h"
#include "Core/Trigger.h"
#include "Kernel/Json.h"
#include "support/CatalogueFakes.h"

namespace brindlecove::testing {

// One recording fake per port, found by a step's target type.
struct FakePorts {
    RecordingToday today;
    RecordingRuntime runtime;
    RecordingArchive archive;
    RecordingIntegrations integrations;
    RecordingCompanion companion;

    // Each fake is cast to its port type before it becomes a void pointer, because the receiver
    // can only cast back to that same type. An unknown port gives null.
    void* target(std::type_index port) {
        if (port == typeid(Today)) return static_cast<Today*>(&today);
        if (port == typeid(SessionRuntime)) return static_cast<SessionRuntime*>(&runtime);
        if (port == typeid(Archive)) return static_cast<Archive*>(&archive);
        if (port == typeid(Integrations)) return static_cast<Integrations*>(&integrations);
        if (port == typeid(Companion)) return static_cast<Companion*>(&companion);
        return nullptr;
    }
    // Needs a branch for each port that target() knows. The pointer leads into this object and is
    // valid only while it lives.
    std::vector<std::string>* calls(std::type_index port) {
        if (port == typeid(Today)) return &today.calls;
        if (port == typeid(SessionRuntime)) return &runtime.calls;
        if (port == typeid(Archive)) return &archive.calls;
        if (port == typeid(Integrations)) return &integrations.calls;
        if (port == typeid(Companion)) return &companion.calls;
        return nullptr;
    }
};

// A step with its coded form (sorted keys) and the calls it makes on its port.
struct StepCase {
    AnyStep step;
    std::string port;  // the port's name, for messages
    std::type_index portType;
    std::string json;
    std::vector<std::string> calls;
    std::function<bool(const Json&)> decodesBack;  // reads the type from JSON, compares
};

template <class S>
StepCase stepCase(S step, std::string json, std::vector<std::string> calls) {
    // The lambda keeps its own copy of the step, so S::fromJson and the comparison on S stay
    // within reach after AnyStep has hidden the type.
    std::function<bool(const Json&)> back = [step](const Json& j) {
        auto r = S::fromJson(j);
        return r.ok() && r.value() == step;
    };
    return StepCase{AnyStep(step),  "", typeid(typename S::Target), std::move(json), std::move(calls),
                    std::move(back)};
}

// Written with sorted keys, read back equal.
template <class T>
void expectCodes(const T& value, const std::string& json) {
    EXPECT_EQ(dumpJson(encodeJson(value)), json);
    auto parsed = parseJson(json);
    // A failed ASSERT leaves this helper only; the calling test goes on with its next line.
    ASSERT_TRUE(parsed.ok()) << json;
    auto back = decodeJson<T>(parsed.value());
    ASSERT_TRUE(back.ok()) << json << ": " << back.error().message;
    EXPECT_TRUE(back.value() == value) << json;
}

// An empty result means the read succeeded, so tests compare with "". Text that is not JSON gives
// "unparsable", which sets it apart from a decoding error.
template <class T>
std::string readError(const std::string& json) {
    auto parsed = parseJson(json);
    if (!parsed.ok()) return "unparsable";
    auto r = decodeJson<T>(parsed.value());
    return r.ok() ? std::string() : r.error().message;
}

}  // namespace brindlecove::testing
