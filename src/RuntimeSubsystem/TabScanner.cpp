/*
 * Carries a scan from the utility executor to the main one, where State decides whether to send
 * it. The posted work shares ownership of the scan function and the main executor, so it can
 * outlive the scanner. It holds State weakly, so destroying the scanner drops both the result and
 * the continuation.
 */
#include "RuntimeSubsystem/TabScanner.h"

#include <utility>

namespace brindlecove {

TabsScanned tabsScanned(const TerminalScan& scan) {
    TabsScanned out;
    out.tabs.reserve(scan.tabs.size());
    for (const auto& t : scan.tabs) out.tabs.push_back(TabTitle{t.tty, t.title});
    out.front = scan.front;
    out.terminalFrontmost = scan.terminalFrontmost;
    return out;
}

// Touched on the main executor only.
struct TabScanner::State {
    Send send;
    FrontNeedsLook frontNeedsLook;
    std::optional<TabsScanned> last;

    void report(const TabsScanned& next) {
        // The callback is asked only when the terminal is frontmost and a callback was given.
        const bool needsLook = next.terminalFrontmost && frontNeedsLook && frontNeedsLook(next.front);
        if (!sendsTabs(last, next, needsLook)) return;
        // Recorded before the send, so lastSent() already gives this result to whoever receives
        // it.
        last = next;
        if (send) send(next);
    }
};

TabScanner::TabScanner(Scan scan, std::shared_ptr<Executor> utility, std::shared_ptr<Executor> main,
                       Send send, FrontNeedsLook frontNeedsLook)
    : scan_(std::make_shared<const Scan>(std::move(scan))),
      utility_(std::move(utility)),
      main_(std::move(main)),
      state_(std::make_shared<State>(State{std::move(send), std::move(frontNeedsLook), std::nullopt})) {}

TabScanner::~TabScanner() = default;

const std::optional<TabsScanned>& TabScanner::lastSent() const noexcept {
    return state_->last;
}

void TabScanner::scan(std::function<void()> then) {
    // Without both executors nothing is posted, and `then` does not run either.
    if (!utility_ || !main_) return;
    std::weak_ptr<State> weak = state_;
    utility_->post([scan = scan_, main = main_, weak, then = std::move(then)]() mutable {
        std::optional<TabsScanned> result;
        try {
            if (*scan) result = tabsScanned((*scan)());
        } catch (...) {
            result.reset();  // a failed scan reports nothing; the continuation still runs
        }
        main->post([weak, result = std::move(result), then = std::move(then)] {
            // The locked pointer keeps State alive through the send and `then`, even if one of
            // them destroys the scanner.
            auto state = weak.lock();
            if (!state) return;
            if (result) state->report(*result);
            if (then) then();
        });
    });
}

}  // namespace brindlecove
