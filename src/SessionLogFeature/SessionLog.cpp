#include "SessionLogFeature/SessionLog.h"
#include <new>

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
    } catch (const std::bad_alloc&) {
        // Out of memory before the run started: the page is simply not opened.
    } catch (...) {
        BC_ESCAPED();
        // Anything else is a fault: told once, with the same answer.
    }
}

void SessionLog::summarize() noexcept {
    try {
        work_.post([&runner = runner_] {
            if (runner.toolsInstalled()) runner.run(SessionLogRules::arguments(LogRun::summarize), nullptr);
        });
    } catch (const std::bad_alloc&) {
        // As above: nothing is reported.
    } catch (...) {
        BC_ESCAPED();
        // Anything else is a fault: told once, with the same answer.
    }
}

}  // namespace brindlecove
