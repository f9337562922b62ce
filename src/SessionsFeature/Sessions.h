#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Kernel/Clock.h"
#include "Kernel/Signal.h"
#include "NamesFeature/Names.h"
#include "SessionsFeature/Session.h"
#include "SessionsFeature/SessionsPorts.h"
#include "SessionsFeature/SessionsState.h"
#include "SessionsFeature/Sweep.h"

namespace brindlecove {

// The observable model of the live session list: the hook's session files
// turned into titled, marked, ordered sessions and rows (with the ended
// sessions the list still holds). Reaches files, processes and terminals only
// through its ports. Main thread only; no locks.
class Sessions {
public:
    // `tabsScanned`: whether tab titles can ever arrive on this machine (some terminal host's
    // tabs are scanned); without them the sweep settles a "shell" turn on the process probe alone.
    Sessions(SessionSource& source, ProcessProbe& probe, SessionTerminal& terminal, SessionsStateStore& store,
             Names& names, const Clock& clock, bool tabsScanned = true);

    Sessions(const Sessions&) = delete;
    Sessions& operator=(const Sessions&) = delete;

    // The visible live sessions in list order, titled and marked (published).
    const std::vector<Session>& sessions() const noexcept { return sessions_; }
    // The session list in order: live and dormant rows (published).
    const std::vector<Row>& rows() const noexcept { return rows_; }
    const SessionsState& state() const noexcept { return state_; }

    // Rebuilds `sessions` and `rows` from the session files, announcing only what changed; saves
    // the state if it changed.
    void reload();
    // The same with every session file read again: no reading of the last listing is taken over
    // (the audited reload's check of the reload by difference).
    void reloadAfresh();
    // Whether the list holds the id, live or ended.
    bool has(const std::string& id) const;
    // The ids whose session file was there at the last reload without giving a row: files
    // that could not be read that time, and sessions that a newer one is taking the place of.
    const std::set<std::string>& presentWithoutRow() const noexcept { return presentWithoutRow_; }
    // The title remembered for a session: none when no title is remembered.
    const std::string* knownTitleOf(const std::string& id) const;
    // Gives every session file its verdict; changes nothing.
    Sweep sweep();

    // Actions.
    void applyTabs(const std::vector<Tab>& tabs, const std::string& front, bool terminalFrontmost);
    void focus(const Session& session);
    void markSeen(const Session& session);
    void toggleFlag(const Session& session);
    void move(const std::string& id, const std::string& target, bool after);
    void adopt(const std::string& id);
    void incinerate(const std::string& id);
    void unincinerate(const std::string& id);
    void reopen(const std::vector<Dormant>& dormant);
    void resume(const Resumable& session);
    void start(const std::string& id, const std::string& cwd, Agent agent, const std::optional<std::string>& prompt,
               const std::optional<std::string>& from);
    void terminate(const Session& session);
    // Whether a close this model started for the id is still under way (begun within
    // `Config::Undo::closeUnderWay`, the session not yet seen ended).
    bool closing(const std::string& id) const;
    // Asks for a live session whose close is under way to be reopened by the first reload
    // that finds it ended; the mark lapses after `Config::Undo::closeUnderWay`. Any other
    // id is left alone. True when marked.
    bool reopenWhenGone(const std::string& id);
    void archive(const std::string& id, double at);
    void settle(const std::string& id, double at, const std::string& state);
    void discard(const std::string& id);

    // Announced before `sessions` or `rows` is republished.
    WillChange willChange;

private:
    void save(SessionsState next);
    // Makes `state_` the given state and rebuilds the index of its order.
    void adoptState(SessionsState next);
    // Drops lapsed closes and marks; the marked sessions that have ended, ready to reopen
    // (each also counted as reopening and unmarked).
    std::vector<Resumable> reopenGone(const std::unordered_set<std::string>& withFiles,
                                      const std::unordered_map<std::string, Ending>& endings);
    // The scanned tab title of a tty, if any.
    const std::string* tabTitle(const std::optional<std::string>& tty) const;
    // Whether `pid` is still the process of the session `id`: alive, and the same process
    // the sweep first found (see `processes_`); unknown while the system cannot tell whether
    // it runs. The sweep's liveness and the close both ask this.
    ProcessProbe::Liveness ownsProcess(const std::string& id, std::int32_t pid);
    // Whether a reopen of the id was asked for less than the lapse ago.
    bool reopenUnderWay(const std::string& id) const;

    // The files a reload lists, sorted out: those shown (titled, with their unread mark), the ids
    // present without a row (superseded or unreadable), every id with a file, and each shown
    // session's live title for the remembered titles.
    struct Listed {
        std::vector<Session> visible;
        std::set<std::string> withoutRow;
        std::unordered_set<std::string> fileIds;
        std::vector<std::pair<std::string, std::string>> titles;
    };
    Listed sortOut(std::vector<Session> files, const std::set<std::string>& unreadable,
                   const SessionsState& current) const;
    // How the ended sessions of the order ended, each asked of the source once.
    std::unordered_map<std::string, Ending> endingsOf(const SessionsState& tidied,
                                                      const std::unordered_set<std::string_view>& liveIds,
                                                      const std::set<std::string>& unreadable);
    // The incinerated marks that stay: those whose session left a file or a history entry.
    std::set<std::string> keptIncinerated(const SessionsState& tidied, const std::unordered_set<std::string>& fileIds);
    // One row per id of the order, the first: the published live session, else its ending.
    std::vector<Row> rowsFor(const std::vector<std::string>& order,
                             const std::unordered_map<std::string, Ending>& endings,
                             const std::map<std::string, std::string>& knownTitles) const;

    // A session's process as the sweep first found it alive: its id and its start time.
    struct Process {
        std::int32_t pid = 0;
        std::uint64_t started = 0;  // the start's token
    };

    std::vector<Session> sessions_;
    std::vector<Row> rows_;
    // Ended sessions being reopened, with the time the reopen was asked.
    std::map<std::string, double> reopening_;
    std::set<std::string> presentWithoutRow_;
    // The stamp of each session file as the last sweep read it.
    std::unordered_map<std::string, SessionStamp> stamps_;
    std::unordered_map<std::string, Process> processes_;
    SessionsState state_;
    // The ids of `state_.order`: `has` is asked once per history record by the closed model.
    std::unordered_set<std::string> inOrder_;
    std::unordered_map<std::string, std::string> tabs_;
    std::optional<std::string> front_;
    std::set<std::string> markedInFront_;
    // In memory only: when each close under way began, and when each session waiting to be
    // reopened once it has ended was marked.
    std::unordered_map<std::string, double> closingSince_;
    std::unordered_map<std::string, double> reopenWhenGone_;

    SessionSource& source_;
    ProcessProbe& probe_;
    SessionTerminal& terminal_;
    SessionsStateStore& store_;
    Names& names_;
    const Clock& clock_;
    const bool tabsScanned_;
    bool afresh_ = false;  // while `reloadAfresh` runs
};

}  // namespace brindlecove
