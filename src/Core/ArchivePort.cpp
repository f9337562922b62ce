/*
 * Each step passes its stored fields to one call on the archive and answers done, so none of them
 * makes the dispatcher report a problem, whatever the archive did.
 */
#include "Core/ArchivePort.h"

namespace brindlecove {

StepResult KeepTranscript::run(Archive& archive) const noexcept {
    // Only the archive remembers a failed keep; the engine learns nothing of it.
    (void)archive.keep(session);
    return StepResult::done();
}

StepResult RestoreTranscript::run(Archive& archive) const noexcept {
    archive.restore(session);
    return StepResult::done();
}

StepResult ReleaseTranscript::run(Archive& archive) const noexcept {
    archive.release(session);
    return StepResult::done();
}

StepResult ReleaseTranscriptLater::run(Archive& archive) const noexcept {
    // Done means only that this call returned, not that the transcript has been released.
    archive.releaseLater(session);
    return StepResult::done();
}

StepResult CancelRelease::run(Archive& archive) const noexcept {
    archive.cancelRelease(session);
    return StepResult::done();
}

StepResult RefreshTranscripts::run(Archive& archive) const noexcept {
    // The step has no fields to pass: its JSON is {} and two of them always compare equal.
    archive.refresh();
    return StepResult::done();
}

StepResult KeepForever::run(Archive& archive) const noexcept {
    archive.keepForever(session, deleting);
    return StepResult::done();
}

}  // namespace brindlecove
