/*
 * Keeps a thread-local mark of the queue the calling thread runs and checks work against it.
 * `Running` sets the mark and puts the earlier one back, `on` compares it, and `expect` aborts on
 * a mismatch.
 */
#include "Kernel/Queue.h"

#include <cstdio>
#include <cstdlib>

namespace brindlecove {

namespace {
thread_local Queue running = Queue::any;
}

std::string_view queueName(Queue q) noexcept {
    switch (q) {
        case Queue::any: return "unnamed";
        case Queue::main: return "main";
        case Queue::utility: return "utility";
        case Queue::companion: return "companion";
        case Queue::setup: return "setup";
        case Queue::log: return "log";
        case Queue::openers: return "openers";
        case Queue::terminals: return "terminals";
        case Queue::sync: return "sync";
    }
    return "unknown";
}

namespace queues {

Queue current() noexcept { return running; }

// Saving the earlier mark lets scopes nest, provided they end in reverse order on the thread that
// made them.
Running::Running(Queue q) noexcept : before_(running) { running = q; }
Running::~Running() { running = before_; }

bool on(Queue q) noexcept { return running == q || running == Queue::any || q == Queue::any; }

void expect(Queue q, const char* where) noexcept {
    if (on(q)) return;
    const std::string_view want = queueName(q);
    const std::string_view have = queueName(running);
    // `%.*s` takes the length as an int, since a `string_view` need not end in NUL.
    std::fprintf(stderr, "brindlecove: %s runs on the %.*s queue, not on the %.*s queue\n", where ? where : "?",
                 static_cast<int>(have.size()), have.data(), static_cast<int>(want.size()), want.data());
    std::abort();
}

}  // namespace queues
}  // namespace brindlecove
