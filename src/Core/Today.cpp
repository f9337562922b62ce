/*
 * Carries out steps on the Today port: each run makes one call with the step's own fields and
 * reports done. The port returns no failures, so done means the call was made, not that something
 * changed. Steps other than Settle leave the ledger as it was, so a plan needs Settle after them.
 */
#include "Core/Today.h"

namespace brindlecove {

StepResult PutInPlace::run(Today& today) const noexcept {
    today.put(session, place);
    return StepResult::done();
}

StepResult JoinProject::run(Today& today) const noexcept {
    today.add(session, project);
    return StepResult::done();
}

StepResult NameSession::run(Today& today) const noexcept {
    today.rename(session, name);
    return StepResult::done();
}

StepResult MarkSaved::run(Today& today) const noexcept {
    today.markSaved(session);
    return StepResult::done();
}

StepResult ResumeClosed::run(Today& today) const noexcept {
    today.resumeClosed(sessions);
    return StepResult::done();
}

StepResult ForgetForGood::run(Today& today) const noexcept {
    today.incinerate(session);
    return StepResult::done();
}

StepResult Unforget::run(Today& today) const noexcept {
    today.unincinerate(restore);
    return StepResult::done();
}

StepResult EraseSession::run(Today& today) const noexcept {
    today.erase(session);
    return StepResult::done();
}

StepResult CarryOver::run(Today& today) const noexcept {
    // Both arguments are strings, so swapping them would compile and carry the filing the wrong
    // way.
    today.carryOver(old, replacement);
    return StepResult::done();
}

StepResult Settle::run(Today& today) const noexcept {
    today.settle();
    return StepResult::done();
}

}  // namespace brindlecove
