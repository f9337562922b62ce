#include "SessionLogFeature/SessionLog.h"

#include "Kernel/Escaped.h"
namespace brindlecove {

std::vector<std::string> SessionLogRules::arguments(LogRun run) {
    if (run == LogRun::summarize) return {"--summarize"};
    return {};
}

SessionLog::SessionLog(LogRunner& runner, PageOpener& opener, ToolsInstaller& installer, Executor& main,
                       Executor& work)
    : runner_(runner),
      opener_(opener),
      installer_(installer),
      main_(main),
      work_(work) {}

SessionLog::~SessionLog() {
    life_.end();
}

void SessionLog::open() noexcept {
    try {
        auto weak = life_.weak();
        work_.post([weak, &runner = runner_, &main = main_] {
            if (!runner.toolsInstalled()) {
                main.post([weak] {
                    if (auto* self = weak.get()) (*self).installer_.offerInstall();
                });
                return;
            }
            runner.run(SessionLogRules::arguments(LogRun::build), [weak, &main] {
                main.post([weak] {
                    if (auto* self = weak.get()) {
                        SessionLog& log = *self;
                        log.opener_.open(log.runner_.page());
                    }
                });
            });
        });
    } catch (...) {
        BC_ESCAPED();
        // Out of memory before the run started: the page is simply not opened.
    }
}

void SessionLog::summarize() noexcept {
    try {
        work_.post([&runner = runner_] {
            if (runner.toolsInstalled()) runner.run(SessionLogRules::arguments(LogRun::summarize), nullptr);
        });
    } catch (...) {
        BC_ESCAPED();
        // As above: nothing is reported.
    }
}

}  // namespace brindlecove
