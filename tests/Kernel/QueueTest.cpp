/*
 * Checks the mark that tells a thread which queue its code runs on. A Running object sets the mark
 * for its scope and brings back the previous one when it goes, so marks nest. A thread without a
 * mark reports Queue::any and passes the queue checks. The death tests are built only without
 * NDEBUG.
 */
#include "Kernel/Queue.h"

#include <gtest/gtest.h>

#include <thread>

#include "Kernel/Signal.h"

namespace brindlecove {
namespace {

TEST(Queue, AThreadRunsTheInnermostQueueItIsMarkedWith) {
    EXPECT_EQ(queues::current(), Queue::any);
    {
        const queues::Running main(Queue::main);
        EXPECT_TRUE(queues::on(Queue::main));
        EXPECT_FALSE(queues::on(Queue::utility));
        {
            const queues::Running sync(Queue::sync);
            EXPECT_EQ(queues::current(), Queue::sync);
            EXPECT_FALSE(queues::on(Queue::main));
        }
        EXPECT_EQ(queues::current(), Queue::main);
    }
    // Unnamed again: every check passes.
    EXPECT_TRUE(queues::on(Queue::main));
    EXPECT_TRUE(queues::on(Queue::companion));
}

TEST(Queue, TheMarkBelongsToItsThread) {
    const queues::Running main(Queue::main);
    // Starts with a value other than the expected one, so the test passes only if the new thread
    // really reports any.
    Queue seen = Queue::main;
    std::thread([&] { seen = queues::current(); }).join();
    EXPECT_EQ(seen, Queue::any);
}

#ifndef NDEBUG
TEST(QueueDeathTest, WorkOnTheWrongQueueStopsNamingBoth) {
    // In this style the dying statement runs in a newly started copy of the test program, not
    // straight after a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            const queues::Running utility(Queue::utility);
            BC_ON_QUEUE(Queue::main);
        },
        "runs on the utility queue, not on the main queue");
}

TEST(QueueDeathTest, AModelAnnouncesItsChangesOnTheMainQueueOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WillChange willChange;
    int calls = 0;
    willChange.connect([&] { ++calls; });
    {
        const queues::Running main(Queue::main);
        willChange();
    }
    EXPECT_EQ(calls, 1);
    EXPECT_DEATH(
        {
            const queues::Running companion(Queue::companion);
            willChange();
        },
        "a model's willChange runs on the companion queue");
}
#endif

}  // namespace
}  // namespace brindlecove
