#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ClosedFeature/ClosedPorts.h"
#include "FileAdapter/FolderChanges.h"
#include "FileAdapter/Paths.h"
#include "Kernel/Json.h"
#include "SessionsFeature/SessionsPorts.h"
#include "StorageSubsystem/OneListing.h"
#include "StorageSubsystem/ParsedFiles.h"

namespace brindlecove {

// The largest session or history file read: a larger one is unreadable, so a
// runaway file cannot make every sweep read and parse megabytes.
inline constexpr std::size_t kSessionFileCap = 1024u * 1024u;

class ArchiveBatch;

// The reader and writer of the hook's session files: sessions/<id>.json while a
// session lives, history/<id>.json once it ended. An id that is not a plain
// file name has no file: it reads as missing and nothing is written or removed.
// Invalid UTF-8 in a file (a title cut in the middle of a character) is read as
// U+FFFD; a file larger than `kSessionFileCap` or nested too deeply is unreadable.
class SessionFiles final : public SessionSource {
public:
    // `once`: the folders as listed once for the run (see `OneListing`), which every listing takes
    // its names from instead of listing the folder; none lists the folder each time.
    SessionFiles(Paths paths, ParsedFiles& cache, std::shared_ptr<OneListing> once = nullptr)
        : paths_(std::move(paths)), cache_(&cache), once_(std::move(once)) {}

    // `list` and `listing` read every live file afresh. A file whose record names another id than
    // its file's name is not that session's: it is left out as unreadable files are.
    std::vector<Session> list() noexcept override;
    SessionListing listing() noexcept override;
    // Stats every file, and reads only those whose stamp differs from the last listing's reading.
    // Where the kernel tells that nothing in the folder changed since the last listing, which
    // read every file it listed, that listing's answer is given again without listing or stats.
    SessionListing relisting() noexcept override;
    // Reads every file as `listing` does. Where the kernel told, entry by entry, what changed in
    // the folder since the last listing, the names are that listing's with those entries looked
    // at again, and the folder is not listed.
    SessionListing sweepListing() noexcept override;
    std::optional<Session> settle(const std::string& id, double now, const std::string& state,
                                  const std::optional<SessionStamp>& expected = std::nullopt) noexcept override;
    void archive(const std::string& id, double now) noexcept override;
    void discard(const std::string& id) noexcept override;
    std::vector<Ending> endings(const std::vector<std::string>& ids) noexcept override;
    // Listed once for the run: the run's listing as it stands.
    const std::vector<std::string>* listedNames() const noexcept override;

    // Removes history/<id>.json.
    void deleteEnded(const std::string& id) noexcept;

    // The names ending in ".json" of a folder, in listing order; none when it cannot be listed.
    static std::vector<std::string> jsonNames(const std::filesystem::path& folder);
    // The same, but none at all when the folder is there and cannot be listed now.
    static std::optional<std::vector<std::string>> listJsonNames(const std::filesystem::path& folder);
    // The id a file of that name belongs to: the name without ".json".
    static std::string idOfName(const std::string& name);
    // After a crash or power loss: a live file moved aside by an archive whose batch was never
    // synced comes back when its history copy is not whole (the next sweep archives it again),
    // and goes when the copy is. Run at start, before any sweep.
    // `listing`: the folders as listed once for the run, kept up to date with what this changes.
    static void recoverArchived(const Paths& paths, OneListing* listing = nullptr) noexcept;

    // The parse kind of a history file as a generic JSON object.
    static const ParseKind<Json>& objectKind();

    // One live file as a listing read it.
    struct Reading {
        // None where the file is no session of its own (`problem`); shared by the listings that
        // read the file the same.
        std::shared_ptr<const Session> session;
        files::FileStamp stamp;
        std::string problem;  // why bytes that were read are no session of this file
        unsigned round = 0;   // the listing that last read it
    };

private:
    std::optional<std::filesystem::path> live(const std::string& id) const;
    std::optional<std::filesystem::path> ended(const std::string& id) const;
    // `reuse`: a file whose stamp is the last reading's is not read again. `byName`: the names may
    // come from the last listing's and the kernel's notices.
    SessionListing listing(bool reuse, bool byName) noexcept;
    // The last listing's answer again, from what it kept.
    SessionListing lastAnswer() const;

    Paths paths_;
    ParsedFiles* cache_;
    std::shared_ptr<OneListing> once_;
    std::unordered_map<std::string, Reading> lastRead_;  // by file name: what the last listing read
    unsigned round_ = 0;                                 // listings so far
    std::shared_ptr<ArchiveBatch> batch_;  // the archived files waiting for their copies' sync
    std::optional<std::vector<std::string>> listed_;  // see `listedNames`
    // Whether the folder changed since the last listing; made at the first listing.
    std::unique_ptr<files::FolderChanges> folderChanges_;
    // Whether the last listing's answer (`listed_` in order, each read from `lastRead_`, and
    // `lastUnreadable_`) is what the folder holds while nothing in it changed: only when every
    // listed file could be opened (one that could not may read next time).
    bool lastWhole_ = false;
    std::vector<std::string> lastUnreadable_;
};

// The history folder as the closed feature sees it: every history file decoded
// as an `Ended` record; by difference, an unchanged file costs one status call
// and no read.
class HistoryFiles final : public HistorySource {
public:
    // `once`: as for `SessionFiles`.
    HistoryFiles(Paths paths, ParsedFiles& cache, std::shared_ptr<OneListing> once = nullptr)
        : paths_(std::move(paths)), cache_(&cache), once_(std::move(once)) {}

    // Every history file read afresh, in listing order; files that cannot be read or decoded are
    // left out, and so are records that name another id than their file's name. Nothing is kept
    // for a later call.
    std::vector<Ended> list() noexcept override;
    HistoryListing listing() noexcept override;
    // By difference: every history file is stat'ed, and read only when its stamp (inode, size,
    // modification time with nanoseconds) differs from the last call's. A file that does not
    // decode is remembered as such until it changes; one that cannot be read now is forgotten
    // and read again next time. Where the kernel tells that nothing in the folder changed since
    // the last call's complete listing, nothing is listed or stat'ed and nothing is told changed;
    // where it tells which files changed, only those (and the files removed here since) are
    // stat'ed, and the folder is not listed (never so from scratch).
    HistoryChanges changes(bool afresh) noexcept override;
    // Removes history/<id>.json (nothing for an id that is not a plain name).
    void remove(const std::string& id) noexcept override;
    // Listed once for the run: the run's listing as it stands.
    const std::vector<std::string>* listedNames() const noexcept override;

    // The parse kind "Ended": the bytes decoded as an ended-session record.
    static const ParseKind<Ended>& endedKind();

private:
    // One history file as the last `changes` saw it: its stamp, and whether it decoded as its
    // session's record (the record itself goes to the caller; the id is the file's name).
    struct Seen {
        files::FileStamp stamp;
        bool decoded = false;
        unsigned round = 0;  // the call that last saw it
    };

    // Looked up by a name of a listing without making a string of it.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };

    Paths paths_;
    ParsedFiles* cache_;
    std::shared_ptr<OneListing> once_;
    // The texts the records read share (their folders, reasons and agents alike).
    std::unique_ptr<TextPool> texts_ = std::make_unique<TextPool>();
    std::unordered_map<std::string, Seen, NameHash, std::equal_to<>> seen_;  // by file name
    unsigned round_ = 0;                                                     // calls of `changes` so far
    // The names the last `changes` listed itself, in the folder's order, and sorted (less the files
    // removed since) once `listedNames` asks for them.
    std::optional<files::NameList> listed_;
    mutable std::optional<std::vector<std::string>> sortedListed_;
    mutable std::set<std::string> goneSince_;  // removed before `sortedListed_` was made
    std::vector<std::string> recheck_;          // removed since the last call: looked at again
    // Whether the folder changed since the last call; made at the first call.
    std::unique_ptr<files::FolderChanges> folderChanges_;
    // The last call listed the folder and read every file it had to: what it saw is the folder's
    // state as long as nothing changed since.
    bool sawAll_ = false;
};

}  // namespace brindlecove
