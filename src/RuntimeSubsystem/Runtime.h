#pragma once

// The session runtime: the engine's step target for live sessions. Its scan sweeps the hook's
// session files through the sessions model and reports every verdict as a runtime trigger,
// then the scan itself as `Scanned` unless nothing has changed since the previous scan; its
// other calls forward to the sessions model.
//
//   Runtime runtime(sessions, [&](AnyTrigger t) { dispatcher.send(std::move(t)); });
//   dispatcher.registerTarget<SessionRuntime>(runtime, SubsystemName::runtime);
//
// Main thread only; no locks.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/RuntimePort.h"
#include "Core/Trigger.h"
#include "SessionsFeature/Session.h"
#include "SessionsFeature/Sessions.h"

namespace brindlecove {

// The session files a sweep listed, sorted by session id (stably, so equal ids keep their
// listed order). Equal when the lists are equal record for record.
struct Fingerprint {
    std::vector<Session> files;

    static Fingerprint of(std::vector<Session> listed);
    bool operator==(const Fingerprint&) const = default;
};

class Runtime final : public SessionRuntime {
public:
    using Send = std::function<void(AnyTrigger)>;

    // Where the scan's triggers go (the app shell points it at the dispatcher); `send` may be
    // empty: triggers are then dropped.
    explicit Runtime(Sessions& sessions, Send send = {});

    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The fingerprint of the previous scan; none before the first scan has ended.
    const std::optional<Fingerprint>& last() const noexcept { return last_; }

    void scan(ScanReport report) noexcept override;
    void archive(const std::string& session, double at) noexcept override;
    void settle(const std::string& session, double at, const std::string& state) noexcept override;
    void discard(const std::string& session) noexcept override;
    void applyTabs(const std::vector<TabTitle>& tabs, const std::string& front,
                   bool terminalFrontmost) noexcept override;
    // Ends the first live session with the id and closes its tab; no live session: nothing.
    void close(const std::string& session) noexcept override;
    // Reopens the ended rows among the ids, in row order (also when there are none); a live
    // row among them whose close is under way is reopened once it has ended.
    void resume(const std::vector<std::string>& sessions) noexcept override;
    void start(const std::string& session, const std::string& cwd, Agent agent,
               const std::optional<std::string>& prompt,
               const std::optional<std::string>& from) noexcept override;

private:
    void scanOnce(ScanReport report);
    void emit(AnyTrigger trigger) const;

    Sessions& sessions_;
    Send send_;
    std::optional<Fingerprint> last_;
};

}  // namespace brindlecove
