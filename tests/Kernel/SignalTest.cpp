/*
 * Exercises a signal that calls its slots in connection order, above all when the slots change the
 * signal while it is emitting. connect returns a token for disconnect, and subscribe returns a
 * scoped connection that disconnects when it is destroyed. A disconnect takes effect at once, even
 * inside an emit, whereas a new connection waits for the next one. Some slots hold references to
 * their own signal, token or connection, so these are declared before the slot is connected.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kernel/Signal.h"

namespace brindlecove {
namespace {

TEST(Signal, CallsSlotsInConnectionOrderWithTheArguments) {
    Signal<int, std::string> s;
    std::vector<std::string> calls;
    s.connect([&](int n, std::string t) { calls.push_back("a" + std::to_string(n) + t); });
    s.connect([&](int n, std::string t) { calls.push_back("b" + std::to_string(n) + t); });
    s(1, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1x"}));
}

TEST(Signal, ADisconnectedSlotIsNeverCalledAgainEvenDuringTheEmit) {
    struct Case {
        const char* what;
        // Which slot (0, 1 or 2) disconnects which, while slot `by` runs.
        int by;
        int target;
        std::vector<int> firstEmit;
    };
    // A slot that has already run stays in the first list: when 2 drops 0 the first emit is still
    // {0, 1, 2} and the second is {1, 2}. When 0 drops 2, slot 2 misses even the first.
    const Case cases[] = {
        {"an earlier slot drops a later one", 0, 2, {0, 1}},
        {"a slot drops itself", 1, 1, {0, 1, 2}},
        {"a later slot drops an earlier one", 2, 0, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Signal<> s;
        std::vector<int> calls;
        // The slots read this array when they run, not when they are connected. That is how slot 0
        // can drop slot 2, whose token did not exist yet when slot 0 was connected.
        Signal<>::Token tokens[3] = {};
        for (int i = 0; i < 3; ++i) {
            tokens[i] = s.connect([&, i] {
                calls.push_back(i);
                if (i == c.by) s.disconnect(tokens[c.target]);
            });
        }
        s();
        EXPECT_EQ(calls, c.firstEmit);
        calls.clear();
        // A slot that dropped another one runs again here and disconnects the same token a second
        // time, which must change nothing: the size stays 2.
        s();
        std::vector<int> second;
        for (int i = 0; i < 3; ++i)
            if (i != c.target) second.push_back(i);
        EXPECT_EQ(calls, second);
        EXPECT_EQ(s.size(), 2u);
    }
}

TEST(Signal, ASlotConnectedDuringAnEmitRunsFromTheNextOne) {
    Signal<> s;
    int late = 0;
    // Without this flag the second emit would connect yet another slot.
    bool added = false;
    s.connect([&] {
        if (!added) {
            added = true;
            s.connect([&] { ++late; });
        }
    });
    s();
    EXPECT_EQ(late, 0);
    s();
    EXPECT_EQ(late, 1);
}

TEST(Signal, ReEntryRunsTheNestedEmitWholeAndHonoursItsDisconnects) {
    Signal<int> s;
    std::vector<std::string> calls;
    // Declared before the slot that uses it, because connect returns the token only after the
    // lambda has been made.
    Signal<int>::Token second = 0;
    s.connect([&](int depth) {
        calls.push_back("first" + std::to_string(depth));
        if (depth == 0) s(1);
    });
    second = s.connect([&](int depth) {
        calls.push_back("second" + std::to_string(depth));
        // The nested emit drops this slot: the outer emit must not call it afterwards.
        if (depth == 1) s.disconnect(second);
    });
    s(0);
    // s(0) logs first0 and emits s(1), which logs first1 and second1 and drops the second slot.
    // Back in the outer emit that slot is skipped, so there is no second0.
    EXPECT_EQ(calls, (std::vector<std::string>{"first0", "first1", "second1"}));
}

TEST(Signal, ScopedConnectionDisconnectsWhenItGoesAndMayOutliveTheSignal) {
    int calls = 0;
    auto s = std::make_unique<Signal<>>();
    {
        auto c = s->subscribe([&] { ++calls; });
        EXPECT_TRUE(c.connected());
        (*s)();
    }
    (*s)();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s->size(), 0u);

    auto kept = s->subscribe([&] { ++calls; });
    // The move hands the connection over without adding or losing a slot, so the next emit raises
    // calls by exactly one, to 2.
    Signal<>::ScopedConnection moved = std::move(kept);
    EXPECT_FALSE(kept.connected());
    EXPECT_TRUE(moved.connected());
    (*s)();
    EXPECT_EQ(calls, 2);
    s.reset();
    EXPECT_FALSE(moved.connected());
    moved.disconnect();  // the signal is gone: nothing happens
}

TEST(Signal, AScopedConnectionResetDuringTheEmitStopsItsSlot) {
    Signal<> s;
    std::vector<int> calls;
    // An optional lets the first slot refer to a connection that is made only after it, so that it
    // runs first and can end the other.
    std::optional<Signal<>::ScopedConnection> later;
    s.connect([&] {
        calls.push_back(0);
        later.reset();
    });
    later.emplace(s.subscribe([&] { calls.push_back(1); }));
    s();
    EXPECT_EQ(calls, std::vector<int>{0});
}

TEST(Signal, ConnectionsOfDifferentSignalsShareOneList) {
    Signal<> plain;
    Signal<const int&> valued;
    int calls = 0;
    {
        // Both signal types give connections that fit the one ScopedConnection type. Leaving the
        // block destroys the vector and so disconnects both; until then the calls add 1 and 10.
        std::vector<ScopedConnection> following;
        following.push_back(plain.subscribe([&] { ++calls; }));
        following.push_back(valued.subscribe([&](const int& n) { calls += n; }));
        plain();
        valued(10);
        EXPECT_EQ(calls, 11);
    }
    plain();
    valued(10);
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(plain.size() + valued.size(), 0u);
}

TEST(Signal, ASlotMayDestroyItsSignal) {
    auto s = std::make_unique<Signal<>>();
    int after = 0;
    // This destroys the signal while its emit is still on the stack, so the emit must not touch
    // the signal's own members once the slot returns.
    s->connect([&] { s.reset(); });
    s->connect([&] { ++after; });
    (*s)();
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(after, 0);
}

TEST(Signal, ACopyOfAValueCarriesNoConnection) {
    Signal<> s;
    int calls = 0;
    s.connect([&] { ++calls; });
    // Neither copying nor assigning brings the slot along, so the single count comes from s
    // itself.
    Signal<> copy = s;
    copy();
    EXPECT_EQ(calls, 0);
    copy = s;
    copy();
    s();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(copy.size(), 0u);
}

}  // namespace
}  // namespace brindlecove
