/*
 * Passes archive steps on to the vault or the kept-forever shelf, adding the agent that each
 * session belongs to. The steps are noexcept, so the calls that may throw run inside `guarded` or
 * a try block. Only `keep` uses the memo of misses; `keepForever` goes to its shelf regardless of
 * it.
 */
#include "ArchiveSubsystem/VaultArchive.h"
#include "Kernel/Escaped.h"
#include "Kernel/Guarded.h"

namespace brindlecove {

VaultArchive::VaultArchive(Vault& vault, Forever& forever, AgentLookup agentOf, const Clock& clock)
    : vault_(vault), forever_(forever), agentOf_(std::move(agentOf)), clock_(clock) {}

Agent VaultArchive::agentOf(const std::string& session) const {
    // An empty lookup is allowed and falls back to one fixed agent instead of being called.
    return agentOf_ ? agentOf_(session) : Agent::claude;
}

bool VaultArchive::keep(const std::string& session) noexcept {
    bool kept = false;
    guarded([&] {
        const double now = clock_.now();
        // Leaves `kept` false without a search. With a lapse of 10, a miss noted at 100 stops a
        // keep at 109 but lets one through at 110.
        if (notFound_.holds(session, now)) return;
        kept = vault_.keep(session, agentOf(session));
        if (!kept) notFound_.note(session, now);
    });
    return kept;
}

void VaultArchive::restore(const std::string& session) noexcept {
    guarded([&] { vault_.restore(session); });
}

void VaultArchive::release(const std::string& session) noexcept {
    guarded([&] { vault_.release(session); });
}

void VaultArchive::releaseLater(const std::string& session) noexcept {
    guarded([&] { vault_.releaseLater(session); });
}

void VaultArchive::cancelRelease(const std::string& session) noexcept {
    guarded([&] { vault_.cancelRelease(session); });
}

void VaultArchive::refresh() noexcept {
    guarded([&] { vault_.refresh(); });
}

void VaultArchive::keepForever(const std::string& session, bool deleting) noexcept {
    guarded([&] { (void)forever_.keep(session, agentOf(session), deleting); });
}

bool VaultArchive::has(const std::string& session) const noexcept {
    try {
        return vault_.has(session);
    } catch (...) {
        BC_ESCAPED();
        return false;
    }
}

}  // namespace brindlecove
