#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "SessionsFeature/Session.h"
#include "SessionsFeature/SessionsState.h"
#include "SessionsFeature/Sweep.h"

namespace brindlecove {

// The pure decisions the sessions model and the sweep apply to records and
// state. None of them reads a clock, a file or a process.
struct SessionsRules {
    SessionsRules() = delete;

    // A tab title beginning with this glyph shows an idle agent (U+2733).
    static constexpr std::string_view idleGlyph = "\u2733";

    // The title without its leading status glyph and one space.
    static std::string stripGlyph(const std::string& title);
    // Tested on the raw tab title, before stripping.
    static bool isIdle(std::string_view tabTitle);
    static bool turnEnded(const Session& s);
    static bool awaitingPermission(const Session& s);
    static bool unread(const Session& s, const std::map<std::string, double>& seen);
    // The marks that stay: the flags less those of working or vanished sessions, the seen marks
    // less those of vanished ones; each none where every mark stays. The ids in `present` have a
    // file that could not be read this time: they have not vanished, and keep their marks.
    struct Marks {
        std::optional<std::set<std::string>> flagged;
        std::optional<std::map<std::string, double>> seen;
    };
    static Marks tidy(const SessionsState& state, const std::vector<Session>& live,
                      const std::set<std::string>& present = {});
    // The saved order without what is neither live nor kept, then newcomers by start time.
    static std::vector<std::string> order(const std::vector<std::string>& saved, const std::vector<Session>& live,
                                          const std::set<std::string>& keep);
    static std::map<std::string, std::string> remember(std::map<std::string, std::string> known,
                                                       const std::vector<std::pair<std::string, std::string>>& titles);
    // Stable, by the first position of each id in `order` (every id must occur there).
    static std::vector<Session> sorted(std::vector<Session> sessions, const std::vector<std::string>& order);
    static bool byRestart(const Ending& ending, double boot);
    static std::vector<std::string> move(const std::vector<std::string>& order, const std::string& id,
                                         const std::string& target, bool after);

    // Who takes whose place: one pair per file whose `replaces` names another listed file, in
    // listing order. A `replaces` naming the file itself, or one that closes a loop (a names b,
    // b names a), is no replacement at all; a chain (c names b, b names a) hands over link by link.
    static std::vector<Replacement> replacements(const std::vector<Session>& files);

    // The sweep's classification of one file; the first rule that applies wins.
    // `tabsScanned` is false on a machine where no tab scan runs: a "shell" turn then settles
    // on the background-shell probe alone, when the session has a process to ask about.
    static Verdict verdict(const Session& s, bool alive, bool tabIdle, bool shell, bool moved, double now,
                           bool tabsScanned);
};

}  // namespace brindlecove
