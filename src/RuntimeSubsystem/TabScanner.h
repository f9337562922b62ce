#pragma once

// The terminal tab scan: the scan itself runs on a utility executor (it talks to the terminal
// applications and may take a while); its result comes back to the main executor, which sends
// it as `TabsScanned` unless it repeats the last one sent (see `sendsTabs`).
//
//   TabScanner tabs([&] { return terminals.scan(frontmost(), running()); }, utility, main,
//                   send, [&](const std::string& tty) { return runtime.frontNeedsLook(tty); });
//   tabs.scan([&] { send(Look{Look::Why::app}); });
//
// Made, used and destroyed on the main thread. Once it is destroyed, a scan still under way
// reports nothing and its continuation does not run.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/Runtime.h"
#include "Core/Trigger.h"
#include "Kernel/Executor.h"
#include "TerminalAdapter/Terminals.h"

namespace brindlecove {

// A terminal service scan as the engine's trigger.
TabsScanned tabsScanned(const TerminalScan& scan);

class TabScanner {
public:
    using Scan = std::function<TerminalScan()>;
    using Send = std::function<void(AnyTrigger)>;
    // Whether the front tty belongs to a live session marked unread or flagged.
    using FrontNeedsLook = std::function<bool(const std::string& front)>;

    TabScanner(Scan scan, std::shared_ptr<Executor> utility, std::shared_ptr<Executor> main, Send send,
               FrontNeedsLook frontNeedsLook = {});
    ~TabScanner();
    TabScanner(const TabScanner&) = delete;
    TabScanner& operator=(const TabScanner&) = delete;

    // Starts one scan and returns at once. On the main executor the result is sent (or not),
    // then `then` runs, also when the scan failed and nothing was sent.
    void scan(std::function<void()> then = {});

    // The last result sent; none before the first.
    const std::optional<TabsScanned>& lastSent() const noexcept;

private:
    struct State;

    std::shared_ptr<const Scan> scan_;
    std::shared_ptr<Executor> utility_;
    std::shared_ptr<Executor> main_;
    std::shared_ptr<State> state_;
};

}  // namespace brindlecove
