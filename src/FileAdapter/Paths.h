#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace brindlecove {

// Every location in the data folder. A `Paths` is a plain value over one data
// folder; the composition root reads the process's own once (`fromEnvironment`)
// and hands it down.
class Paths {
public:
    explicit Paths(std::filesystem::path root, std::filesystem::path home = {});

    // The data folder named by `hudRoot` (an empty value counts as unset), else
    // home + ".claude/hud"; made absolute against `workingFolder` and lexically normal.
    static std::filesystem::path rootFrom(const std::optional<std::string>& hudRoot,
                                          const std::filesystem::path& home,
                                          const std::filesystem::path& workingFolder);

    // The data folder HUD_ROOT names now (else the home folder's), below the
    // working folder when relative; read afresh at every call.
    static Paths fromEnvironment();

    const std::filesystem::path& root() const noexcept { return root_; }
    std::filesystem::path sessions() const { return root_ / "sessions"; }
    std::filesystem::path history() const { return root_ / "history"; }
    std::filesystem::path names() const { return root_ / "names.json"; }
    std::filesystem::path projects() const { return root_ / "projects.json"; }
    std::filesystem::path legacyTitles() const { return root_ / "titles.json"; }
    std::filesystem::path vault() const { return root_ / "vault"; }
    std::filesystem::path kept() const { return root_ / "kept"; }
    std::filesystem::path state() const { return root_ / "state"; }
    std::filesystem::path sessionsState() const { return state() / "sessions.json"; }
    std::filesystem::path closedState() const { return state() / "closed.json"; }
    std::filesystem::path placesState() const { return state() / "places.json"; }
    std::filesystem::path windowState() const { return state() / "window.json"; }
    std::filesystem::path vaultState() const { return state() / "vault.json"; }
    std::filesystem::path ledger() const { return state() / "ledger.json"; }
    std::filesystem::path migrated() const { return state() / ".migrated-from-defaults"; }
    std::filesystem::path logPage() const { return root_ / "sessions.html"; }
    std::filesystem::path trace() const { return root_ / "trace"; }
    std::filesystem::path heartbeat() const { return root_ / "heartbeat"; }

    // The agents' own transcript folders: always below the home folder.
    std::filesystem::path claudeProjects() const { return home_ / ".claude" / "projects"; }
    std::filesystem::path codexSessions() const { return home_ / ".codex" / "sessions"; }

private:
    std::filesystem::path root_;
    std::filesystem::path home_;
};

}  // namespace brindlecove
