/*
 * Turns the vault's record into JSON and back. Each `fromJson` reads its fields through an
 * ObjectReader first and lets `finish` decide at the end between the filled value and an error, so
 * no caller gets a half-read record.
 */
#include "ArchiveSubsystem/VaultState.h"

namespace brindlecove {

Json Kept::toJson() const {
    return ObjectWriter{}.put("original", original).put("copied", copied).done();
}

Result<Kept> Kept::fromJson(const Json& j) {
    ObjectReader r(j, "kept");
    Kept k{r.req<std::string>("original"), r.req<double>("copied")};
    return r.finish(std::move(k));
}

Json VaultState::toJson() const {
    return ObjectWriter{}.put("kept", kept).put("releasing", releasing).done();
}

Result<VaultState> VaultState::fromJson(const Json& j) {
    ObjectReader r(j, "vault");
    VaultState s;
    if (auto k = r.opt<std::map<std::string, Kept>>("kept")) s.kept = std::move(*k);
    if (auto d = r.opt<std::map<std::string, double>>("releasing")) s.releasing = std::move(*d);
    return r.finish(std::move(s));
}

}  // namespace brindlecove
