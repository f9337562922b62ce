#include "SessionLogFeature/SessionLog.h"

namespace brindlecove {

std::vector<std::string> SessionLogRules::arguments(LogRun run) {
    if (run == LogRun::summarize) return {"--summarize"};
    return {};
}

SessionLog::SessionLog(LogRunner& runner, PageOpener& opener, ToolsInstaller& installer, Executor& main)
    : runner_(runner),
      opener_(opener),
      installer_(installer),
      main_(main),
      self_(std::make_shared<SessionLog*>(this)) {}

SessionLog::~SessionLog() {
    self_.reset();
}

void SessionLog::open() noexcept {
    if (!runner_.toolsInstalled()) {
        installer_.offerInstall();
        return;
    }
    try {
        std::weak_ptr<SessionLog*> weak = self_;
        Executor& main = main_;
        runner_.run(SessionLogRules::arguments(LogRun::build), [weak, &main] {
            main.post([weak] {
                if (auto self = weak.lock()) {
                    SessionLog& log = **self;
                    log.opener_.open(log.runner_.page());
                }
            });
        });
    } catch (...) {
        // Out of memory before the run started: the page is simply not opened.
    }
}

void SessionLog::summarize() noexcept {
    if (!runner_.toolsInstalled()) return;
    try {
        runner_.run(SessionLogRules::arguments(LogRun::summarize), nullptr);
    } catch (...) {
        // As above: nothing is reported.
    }
}

}  // namespace brindlecove
