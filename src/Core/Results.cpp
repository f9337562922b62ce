/*
 * Turns rejections, step failures and step results into tagged JSON and back: the tag names the
 * case, and the object under it holds the case's fields. Reading settles the tag first and then
 * the fields, handing back an error value when either is wrong.
 */
#include "Core/Results.h"

namespace brindlecove {

Json Rejection::toJson() const {
    // The variant has one case, so this `std::get` cannot meet another; a second case would need a
    // branch here and a tag in `fromJson`.
    const auto& nf = std::get<NoFlow>(value);
    return tagged("noFlow", Json{{"trigger", nf.trigger}});
}

Result<Rejection> Rejection::fromJson(const Json& j) {
    auto c = taggedCase(j, {"noFlow"});
    if (!c) return c.error();
    ObjectReader r(j["noFlow"], "noFlow");
    auto trigger = r.req<std::string>("trigger");
    return r.finish(Rejection::noFlow(std::move(trigger)));
}

Json StepFailure::toJson() const {
    const auto& nt = std::get<NoTarget>(value);
    return tagged("noTarget", Json{{"step", nt.step}});
}

Result<StepFailure> StepFailure::fromJson(const Json& j) {
    auto c = taggedCase(j, {"noTarget"});
    if (!c) return c.error();
    ObjectReader r(j["noTarget"], "noTarget");
    auto step = r.req<std::string>("step");
    return r.finish(StepFailure::noTarget(std::move(step)));
}

Json StepResult::toJson() const {
    if (isDone()) return tagged("done");
    return tagged("failed", Json{{"_0", failure()->toJson()}});
}

Result<StepResult> StepResult::fromJson(const Json& j) {
    auto c = taggedCase(j, {"done", "failed"});
    if (!c) return c.error();
    if (c.value() == "done") {
        // Even without fields the case needs an object: {"done": {}} is read, {"done": true} is an
        // error.
        if (!j["done"].is_object()) return Error{"done: expected an object"};
        return StepResult::done();
    }
    ObjectReader r(j["failed"], "failed");
    auto f = r.req<StepFailure>("_0");
    if (!r.ok()) return Error{r.error()};
    return StepResult::failed(std::move(f));
}

}  // namespace brindlecove
