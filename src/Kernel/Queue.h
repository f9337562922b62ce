#pragma once

// The program's queues by name, and checks that work runs on the queue it is
// meant for. Every executor the composition root makes is named; its workers
// (or, for the main queue and the tests' manual executors, each item it runs)
// are marked with the name, and so is the main thread at start. A check
// (`BC_ON_QUEUE`) fails where the calling thread runs another named queue.
// Threads nobody named (a test's own thread, a helper thread) pass every check,
// so a test names the executors whose queues it means to check.
//
// The checks run in debug builds (the tests and CI's sanitizer run are debug
// builds): a failed one prints one line naming the place and both queues, then
// aborts. Release builds leave them out.

#include <string_view>

namespace brindlecove {

enum class Queue {
    any,        // not named: passes every check
    main,       // the models, the dispatcher, the views
    utility,    // the terminal tab scan, the panel's frame and the view probe writes
    companion,  // the companion's questions to its models
    setup,      // the setup window's gathering and permission requests, the uninstall script
    log,        // the session log's script
    openers,    // opening pages and folders
    terminals,  // sending to terminals and closing their tabs
    sync,       // file and folder syncs
};

std::string_view queueName(Queue q) noexcept;

namespace queues {

// The queue the calling thread runs now: the innermost `Running`, else the thread's own mark.
Queue current() noexcept;

// Marks the calling thread as running `q` while it lives; nests.
class Running {
public:
    explicit Running(Queue q) noexcept;
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    Queue before_;
};

// Whether the calling thread may run work of `q` (it runs `q`, or nothing named).
bool on(Queue q) noexcept;

// The check behind `BC_ON_QUEUE`: one line on standard error naming `where`, then abort.
void expect(Queue q, const char* where) noexcept;

}  // namespace queues
}  // namespace brindlecove

#ifndef NDEBUG
#define BC_ON_QUEUE(q) ::brindlecove::queues::expect((q), __func__)
#else
#define BC_ON_QUEUE(q) ((void)0)
#endif
