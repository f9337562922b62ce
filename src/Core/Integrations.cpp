/*
 * Hands each step to its Integrations call and reports it done whatever came of it, since those
 * calls return nothing to judge by.
 */
#include "Core/Integrations.h"

namespace brindlecove {

StepResult OpenLog::run(Integrations& integrations) const noexcept {
    integrations.openLog();
    return StepResult::done();
}

StepResult SummarizeSessions::run(Integrations& integrations) const noexcept {
    integrations.summarize();
    return StepResult::done();
}

StepResult ShowKeptFolder::run(Integrations& integrations) const noexcept {
    integrations.showKeptTranscripts();
    return StepResult::done();
}

}  // namespace brindlecove
