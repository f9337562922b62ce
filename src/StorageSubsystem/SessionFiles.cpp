#include "StorageSubsystem/SessionFiles.h"

#include <algorithm>
#include <stdio.h>

#include <cerrno>

#include <condition_variable>
#include <mutex>
#include <set>

#include "FileAdapter/FileOps.h"
#include "FileAdapter/JsonFile.h"
#include "Kernel/DiskSync.h"
#include "Kernel/Escaped.h"
#include "Kernel/PlainName.h"
#include "Kernel/Utf8.h"
#include "StorageSubsystem/ManyReads.h"

namespace brindlecove {

namespace fs = std::filesystem;

namespace {

// The hidden name a live file is moved aside to once its history copy is written, until the
// copy is synced: ".<file>.archived" beside it, never listed as a session.
constexpr std::string_view kAsideHead = ".", kAsideTail = ".archived";

// Takes a file that is gone out of the names a listing kept (sorted by bytes).
void forgetListed(std::optional<std::vector<std::string>>& listed, const std::string& name) {
    if (!listed) return;
    auto at = std::lower_bound(listed->begin(), listed->end(), name);
    if (at != listed->end() && *at == name) listed->erase(at);
}

fs::path asideOf(const fs::path& live) {
    return live.parent_path() / (std::string(kAsideHead) + live.filename().string() + std::string(kAsideTail));
}

// The live file's name that a moved-aside name stands for; none for any other name.
std::optional<std::string> liveNameOf(std::string_view name) {
    if (name.size() <= kAsideHead.size() + kAsideTail.size() || !name.starts_with(kAsideHead) ||
        !name.ends_with(kAsideTail))
        return std::nullopt;
    std::string live(name.substr(kAsideHead.size(), name.size() - kAsideHead.size() - kAsideTail.size()));
    constexpr std::string_view json = ".json";  // "<id>.json"
    if (live.size() <= json.size() || !files::isJsonName(live)) return std::nullopt;
    return live;
}

// The bytes of a session or history file, within the cap.
std::optional<std::string> readSessionFile(const fs::path& path) {
    return files::readRegular(path, kSessionFileCap);
}

// The hook writes text from outside: invalid sequences are replaced before parsing.
Result<Json> parseSessionText(const std::string& bytes) {
    return parseJson(replaceInvalidUtf8(bytes));
}

std::optional<Json> parseObject(const std::string& bytes) {
    auto parsed = parseSessionText(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return std::move(parsed).value();
}

// The file's content as a JSON object, or nothing.
std::optional<Json> readObject(const fs::path& path) {
    auto bytes = readSessionFile(path);
    if (!bytes) return std::nullopt;
    return parseObject(*bytes);
}

// `pool`: where the records' texts alike are shared.
std::optional<Ended> parseEnded(const std::string& bytes, TextPool* pool = nullptr) {
    auto parsed = parseSessionText(bytes);
    if (!parsed) return std::nullopt;
    auto ended = Ended::fromJson(*parsed, pool);
    if (!ended) return std::nullopt;
    return std::move(ended).value();
}

const Json* field(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text(const Json& object, const char* key) {
    const Json* v = field(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<double> number(const Json& object, const char* key) {
    const Json* v = field(object, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

}  // namespace

// Archived live files whose history copies are written but not yet on the disk. A sweep
// that archives many sessions would wait for one sync per copy; instead the copies are
// written unsynced, each live file is moved aside at once to a hidden name (which is not
// listed, and leaves the live name free for a session resumed under the same id), and one
// sync of the copies' file system on the sync thread makes the whole batch durable before
// the moved-aside files go. One batch per live-file store: it holds the sync thread, so the
// thread outlives the store; its queued settle shares only its list. The batch settles what
// it holds before it goes (so nothing of the store's still changes the data folder once the
// store is gone, when its owner may remove the folder): that waits for a settle under way on
// the sync thread, and syncs on the calling thread, only at the store's end.
class ArchiveBatch {
public:
    ArchiveBatch() = default;
    ArchiveBatch(const ArchiveBatch&) = delete;
    ArchiveBatch& operator=(const ArchiveBatch&) = delete;
    ~ArchiveBatch() { settle(*pending_); }

    // Removes `aside` once the copies in `historyFolder` written so far are synced.
    void add(const fs::path& aside, const fs::path& historyFolder) {
        bool post = false;
        {
            std::lock_guard<std::mutex> hold(pending_->lock);
            pending_->unsynced.emplace_back(aside, historyFolder);
            post = !pending_->queued;
            pending_->queued = true;
        }
        if (post) thread_.post([pending = pending_] { settle(*pending); });
    }

private:
    struct Pending {
        std::mutex lock;
        std::condition_variable settled;
        std::vector<std::pair<fs::path, fs::path>> unsynced;
        bool queued = false;
        bool settling = false;  // a settle is under way (one at a time)
    };

    // Everything added before this point goes in one batch (on the sync thread, or at the end).
    static void settle(Pending& pending) {
        std::vector<std::pair<fs::path, fs::path>> batch;
        {
            std::unique_lock<std::mutex> hold(pending.lock);
            pending.settled.wait(hold, [&] { return !pending.settling; });
            batch.swap(pending.unsynced);
            pending.queued = false;
            pending.settling = true;
        }
        std::set<fs::path> folders;
        for (const auto& entry : batch) folders.insert(entry.second);
        std::set<fs::path> synced;
        for (const auto& folder : folders)
            if (diskSync::fileSystemOf(folder)) synced.insert(folder);
        // A copy that could not be synced keeps its moved-aside original.
        for (const auto& [aside, folder] : batch)
            if (synced.count(folder)) files::removeEntry(aside);
        {
            std::lock_guard<std::mutex> hold(pending.lock);
            pending.settling = false;
        }
        pending.settled.notify_all();
    }

    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
    diskSync::Hold thread_;
};

const ParseKind<Json>& SessionFiles::objectKind() {
    static const ParseKind<Json> kind{"JSON", &parseObject, kSessionFileCap};
    return kind;
}

const ParseKind<Ended>& HistoryFiles::endedKind() {
    static const ParseKind<Ended> kind{"Ended", [](const std::string& bytes) { return parseEnded(bytes); },
                                       kSessionFileCap};
    return kind;
}

std::optional<std::vector<std::string>> SessionFiles::listJsonNames(const fs::path& folder) {
    auto names = files::listFolder(folder);
    if (names) std::erase_if(*names, [](const std::string& n) { return !files::isJsonName(n); });
    return names;
}

namespace {

// The ".json" names of `folder`: the run's one listing's where there is one (valid until the next
// change of it), else listed now into `own`; none when the folder cannot be listed.
const std::vector<std::string>* jsonNamesOf(const fs::path& folder, OneListing* once,
                                            std::optional<std::vector<std::string>>& own) {
    if (once)
        if (const std::vector<std::string>* given = once->names(folder)) {
            errno = 0;
            return given;
        }
    own = SessionFiles::listJsonNames(folder);
    return own ? &*own : nullptr;
}

// The kernel's change notices for `folder`, watched from the first look on. A run that lists each
// folder once (a dump) looks once and asks for none: closing a watch costs the kernel more time
// than that whole look.
files::FolderChanges& watchOf(std::unique_ptr<files::FolderChanges>& watch, const fs::path& folder) {
    if (!watch) watch = std::make_unique<files::FolderChanges>(folder);
    return *watch;
}

}  // namespace

const std::vector<std::string>* SessionFiles::listedNames() const noexcept {
    if (const std::vector<std::string>* given = once_ ? once_->names(paths_.sessions()) : nullptr) return given;
    return listed_ ? &*listed_ : nullptr;
}

const std::vector<std::string>* HistoryFiles::listedNames() const noexcept {
    if (const std::vector<std::string>* given = once_ ? once_->names(paths_.history()) : nullptr) return given;
    if (!listed_) return nullptr;
    // Sorted when first asked for after a listing: a look itself needs no order.
    try {
        if (!sortedListed_) {
            sortedListed_ = listed_->sorted();
            std::erase_if(*sortedListed_, [&](const std::string& n) { return goneSince_.count(n) > 0; });
            goneSince_.clear();
        }
    } catch (...) {
        BC_ESCAPED();
        return nullptr;
    }
    return &*sortedListed_;
}

std::vector<std::string> SessionFiles::jsonNames(const fs::path& folder) {
    return listJsonNames(folder).value_or(std::vector<std::string>{});
}

std::string SessionFiles::idOfName(const std::string& name) {
    return name.substr(0, name.size() - std::string_view(".json").size());
}

std::optional<fs::path> SessionFiles::live(const std::string& id) const {
    if (!isPlainName(id)) return std::nullopt;
    return paths_.sessions() / (id + ".json");
}

std::optional<fs::path> SessionFiles::ended(const std::string& id) const {
    if (!isPlainName(id)) return std::nullopt;
    return paths_.history() / (id + ".json");
}

std::vector<Session> SessionFiles::list() noexcept {
    return listing().sessions;
}

SessionListing SessionFiles::listing() noexcept {
    return listing(false, false);
}

SessionListing SessionFiles::relisting() noexcept {
    return listing(true, true);
}

SessionListing SessionFiles::sweepListing() noexcept {
    return listing(false, true);
}

namespace {

// Brings `names` (sorted by bytes) up to date with the entries `told` of `folder` that changed:
// a ".json" name that is there now is in, one that is not is out.
void patchNames(std::vector<std::string>& names, const std::vector<std::string>& told, const fs::path& folder) {
    for (const std::string& name : told) {
        if (!files::isJsonName(name)) continue;
        const bool there = files::entryExists(folder / name);
        auto at = std::lower_bound(names.begin(), names.end(), name);
        const bool listed = at != names.end() && *at == name;
        if (there && !listed) names.insert(at, name);
        else if (!there && listed) names.erase(at);
    }
}

}  // namespace

SessionListing SessionFiles::listing(bool reuse, bool byName) noexcept {
    SessionListing out;
    try {
        fs::path folder = paths_.sessions();
        // Asked before the listing, so that a change made while it runs is told next time.
        std::optional<std::vector<std::string>> told;
        const bool folderChanged = !once_ ? watchOf(folderChanges_, folder).changed(&told) : true;
        if (reuse && !folderChanged && lastWhole_ && listed_) return lastAnswer();
        lastWhole_ = false;
        std::optional<std::vector<std::string>> own;
        const std::vector<std::string>* names = nullptr;
        const bool fromNames = byName && listed_ && told;
        if (fromNames) {
            // The last listing's names, and the entries told changed since looked at again.
            own = std::move(listed_);
            patchNames(*own, *told, folder);
            names = &*own;
        } else {
            names = jsonNamesOf(folder, once_.get(), own);
            StateWrites::shared().listed(folder, names != nullptr, errno);
        }
        listed_.reset();
        if (!names) {
            out.complete = false;
            return out;
        }
        // One file's reading, made on a reading thread: the record as the last listing kept it
        // where the file still reads the same, and the copy this listing hands out.
        struct Read {
            Reading kept;
            Session handed;
        };
        auto read = readEach<Read>(names->size(), [&](std::size_t i) -> std::optional<Read> {
            const auto last = lastRead_.find((*names)[i]);
            auto hand = [](Reading kept) {
                Read r{std::move(kept), Session{}};
                if (r.kept.session) r.handed = *r.kept.session;
                return r;
            };
            if (reuse && last != lastRead_.end()) {
                auto stamp = files::stampOf(folder / (*names)[i]);
                if (stamp && *stamp == last->second.stamp) return hand(last->second);
            }
            Reading r;
            auto bytes = files::readRegular(folder / (*names)[i], kSessionFileCap, &r.stamp);
            if (!bytes) {
                // Larger than the cap stays unreadable; a file out of reach now may read next time.
                if (r.stamp.size > static_cast<std::int64_t>(kSessionFileCap)) r.problem = "larger than 1 MiB";
                else return std::nullopt;
                return Read{std::move(r), Session{}};
            }
            auto parsed = parseSessionText(*bytes);
            if (!parsed) {
                r.problem = parsed.error().message;
                return Read{std::move(r), Session{}};
            }
            auto session = Session::fromJson(*parsed);
            // A record is its file's session only: "a copy.json", or a.json saying it is b, is not.
            if (!session) r.problem = session.error().message;
            else if (session->session_id != idOfName((*names)[i])) r.problem = "it names another session";
            // Read afresh and the same as last time: the kept record stays, and nothing of this
            // reading outlives this thread.
            else if (last != lastRead_.end() && last->second.session && *last->second.session == *session)
                r.session = last->second.session;
            else r.session = std::make_shared<const Session>(std::move(session).value());
            return hand(std::move(r));
        });
        bool openedAll = read.size() == names->size() &&
                         std::all_of(read.begin(), read.end(), [](const auto& r) { return r.has_value(); });
        // A file that could not be opened says nothing of whether the folder could be listed now
        // (no free descriptors): it is listed to tell.
        if (fromNames && !openedAll) return listing(reuse, false);
        const unsigned round = ++round_;
        std::vector<std::string_view> readable;
        readable.reserve(read.size());
        out.sessions.reserve(read.size());
        out.stamps.reserve(read.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            if (!read[i] || !read[i]->kept.problem.empty()) {
                out.unreadable.push_back(idOfName((*names)[i]));
                if (read[i]) StateWrites::shared().unreadable(folder / (*names)[i], read[i]->kept.problem);
                continue;
            }
            readable.push_back((*names)[i]);
            const files::FileStamp& st = read[i]->kept.stamp;
            out.sessions.push_back(std::move(read[i]->handed));
            out.stamps.push_back(SessionStamp{st.inode, st.size, st.sec, st.nsec});
            auto at = lastRead_.find((*names)[i]);
            if (at == lastRead_.end()) at = lastRead_.try_emplace((*names)[i]).first;
            at->second = std::move(read[i]->kept);
            at->second.round = round;
        }
        std::erase_if(lastRead_, [&](const auto& entry) { return entry.second.round != round; });
        StateWrites::shared().readable(folder, readable);
        // Listed once for the run, nothing is listed again to be spared.
        lastWhole_ = openedAll && !once_ && own;
        if (lastWhole_) lastUnreadable_ = out.unreadable;
        listed_ = std::move(own);
    } catch (...) {
        BC_ESCAPED();
        lastRead_.clear();
        lastWhole_ = false;
        listed_.reset();
        out = SessionListing{};
        out.complete = false;
    }
    return out;
}

SessionListing SessionFiles::lastAnswer() const {
    SessionListing out;
    out.sessions.reserve(lastRead_.size());
    out.stamps.reserve(lastRead_.size());
    out.unreadable = lastUnreadable_;
    for (const std::string& name : *listed_) {
        auto at = lastRead_.find(name);
        if (at == lastRead_.end() || !at->second.session) continue;
        const files::FileStamp& st = at->second.stamp;
        out.sessions.push_back(*at->second.session);
        out.stamps.push_back(SessionStamp{st.inode, st.size, st.sec, st.nsec});
    }
    return out;
}

std::optional<Session> SessionFiles::settle(const std::string& id, double now, const std::string& state,
                                            const std::optional<SessionStamp>& expected) noexcept {
    try {
        auto path = live(id);
        if (!path) return std::nullopt;
        // Still the file the caller judged: a write since then (the hook's) wins over ours.
        bool overtaken = false;
        auto unchanged = [&] {
            if (!expected) return true;
            auto st = files::stampOf(*path);
            overtaken = !st || SessionStamp{st->inode, st->size, st->sec, st->nsec} != *expected;
            return !overtaken;
        };
        files::FileStamp readStamp;
        auto bytes = files::readRegular(*path, kSessionFileCap, &readStamp);
        if (!bytes) return std::nullopt;
        if (expected && SessionStamp{readStamp.inode, readStamp.size, readStamp.sec, readStamp.nsec} != *expected)
            return std::nullopt;
        auto parsed = parseSessionText(*bytes);
        if (!parsed || !parsed->is_object()) return std::nullopt;
        Json object = std::move(parsed).value();
        object["state"] = state;
        object["detail"] = "";
        object["since"] = realJson(now);
        object["updated"] = realJson(now);
        auto text = stateFileText(object);
        if (!text) return std::nullopt;
        // Checked again just before the rename; a write between that check and the rename
        // is still lost, but the window is as short as it can be made here.
        // A failed write is otherwise ignored, as before. The hook writes this file again at
        // its next event: not worth a sync.
        files::FileStamp written;
        const bool wrote = files::writeAtomically(*path, *text, unchanged, files::Durability::none, &written);
        if (!wrote && overtaken) return std::nullopt;
        auto session = Session::fromJson(object);
        if (!session) return std::nullopt;
        // The next relisting takes the settled record from here while the file is the one written.
        const std::string name = path->filename().string();
        // Written behind the last listing's back: its answer is no longer the folder's.
        lastWhole_ = false;
        if (wrote) {
            Reading& kept = lastRead_[name];
            kept.session = std::make_shared<const Session>(*session);
            kept.stamp = written;
            kept.problem.clear();
        } else {
            lastRead_.erase(name);
        }
        return std::move(session).value();
    } catch (...) {
        BC_ESCAPED();
        return std::nullopt;
    }
}

namespace {
std::optional<Ending> parseEnding(const std::string& bytes);
const ParseKind<Ending>& endingKind();
}  // namespace

void SessionFiles::archive(const std::string& id, double now) noexcept {
    try {
        auto from = live(id);
        auto to = ended(id);
        if (!from || !to) return;
        // A live file that cannot be read now (half written, or briefly out of reach) stays:
        // removing it would lose the session with no copy at all. A later sweep tries again.
        auto object = readObject(*from);
        if (!object) return;
        (*object)["ended"] = realJson(now);
        (*object)["end_reason"] = "process_gone";
        auto bytes = stateFileText(*object);
        if (!bytes) return;
        files::makeFolders(paths_.history());
        // The live file goes only once its history copy is whole; when the copy
        // cannot be written the live file stays for a later attempt, and the failure is told.
        files::FileStamp written;
        const bool copied = files::writeAtomically(*to, *bytes, {}, files::Durability::none, &written);
        StateWrites::shared().wrote(*to, copied, copied ? 0 : errno, StateWrites::Kind::archive);
        if (!copied) return;
        // The next looks at the history take the record from here while the file is the one written.
        cache_->written(*to, HistoryFiles::endedKind(), written, parseEnded(*bytes));
        cache_->written(*to, endingKind(), written, parseEnding(*bytes));
        // Moved aside at once (a hidden name, never listed), removed once the copy is synced.
        const fs::path aside = asideOf(*from);
        if (once_) once_->added(paths_.history(), to->filename().string());
        if (::rename(from->c_str(), aside.c_str()) != 0) return;  // a later sweep tries again
        forgetListed(listed_, from->filename().string());
        if (once_) once_->removed(paths_.sessions(), from->filename().string());
        if (!batch_) batch_ = std::make_shared<ArchiveBatch>();
        batch_->add(aside, paths_.history());
    } catch (...) {
        BC_ESCAPED();
    }
}

void SessionFiles::recoverArchived(const Paths& paths, OneListing* listing) noexcept {
    try {
        const fs::path folder = paths.sessions();
        const std::vector<std::string>* given = listing ? listing->names(folder) : nullptr;
        const std::vector<std::string> names = given ? *given : files::entryNames(folder);
        for (const std::string& name : names) {
            const auto live = liveNameOf(name);
            if (!live) continue;
            const std::string& file = *live;
            const fs::path aside = folder / name;
            const fs::path copy = paths.history() / file;
            const fs::path back = folder / file;
            auto bytes = files::readRegular(copy);
            const bool whole = bytes && !bytes->empty() && parseJson(*bytes).ok();
            if (whole || files::entryExists(back)) {
                // Archived for good, or live again under its id.
                if (files::removeEntry(aside) && listing) listing->removed(folder, name);
            } else if (::rename(aside.c_str(), back.c_str()) == 0 && listing) {
                listing->removed(folder, name);
                listing->added(folder, file);
            }
        }
    } catch (...) {
        BC_ESCAPED();
    }
}

void SessionFiles::discard(const std::string& id) noexcept {
    try {
        if (auto path = live(id); path && files::removeEntry(*path)) {
            forgetListed(listed_, path->filename().string());
            if (once_) once_->removed(paths_.sessions(), path->filename().string());
        }
    } catch (...) {
        BC_ESCAPED();
    }
}

void SessionFiles::deleteEnded(const std::string& id) noexcept {
    if (auto path = ended(id)) files::removeEntry(*path);
}

namespace {

// What the session list reads of a history file, kept in the parse cache instead of the whole
// document; none without a time of ending. The id is the caller's.
std::optional<Ending> parseEnding(const std::string& bytes) {
    auto object = parseObject(bytes);
    if (!object) return std::nullopt;
    auto endedAt = number(*object, "ended");
    if (!endedAt) return std::nullopt;
    Ending e;
    e.ended = *endedAt;
    e.reason = text(*object, "end_reason");
    e.updated = number(*object, "updated");
    e.cwd = text(*object, "cwd");
    e.label = text(*object, "label");
    e.agent = agent::lenient(text(*object, "agent"));
    return e;
}

const ParseKind<Ending>& endingKind() {
    static const ParseKind<Ending> kind{"Ending", &parseEnding, kSessionFileCap};
    return kind;
}

}  // namespace

std::vector<Ending> SessionFiles::endings(const std::vector<std::string>& ids) noexcept {
    std::vector<Ending> out;
    try {
        for (const std::string& id : ids) {
            auto path = ended(id);
            if (!path) continue;
            auto ending = cache_->value(*path, endingKind());
            if (!ending) continue;
            ending->id = id;
            out.push_back(std::move(*ending));
        }
    } catch (...) {
        BC_ESCAPED();
    }
    return out;
}

std::vector<Ended> HistoryFiles::list() noexcept {
    return listing().records;
}

HistoryListing HistoryFiles::listing() noexcept {
    HistoryListing out;
    try {
        fs::path folder = paths_.history();
        std::optional<std::vector<std::string>> own;
        const std::vector<std::string>* names = jsonNamesOf(folder, once_.get(), own);
        StateWrites::shared().listed(folder, names != nullptr, errno);
        if (!names) return HistoryListing{false, {}};
        // Read afresh, and nothing kept: the looks of the closed list go by `changes`.
        auto read = readEach<Ended>(names->size(), [&](std::size_t i) -> std::optional<Ended> {
            auto bytes = readSessionFile(folder / (*names)[i]);
            return bytes ? parseEnded(*bytes) : std::nullopt;
        });
        out.records.reserve(read.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            // A record that names another id than its file is not that session's history.
            if (read[i] && read[i]->session_id == SessionFiles::idOfName((*names)[i]))
                out.records.push_back(std::move(*read[i]));
        }
    } catch (...) {
        BC_ESCAPED();
        return HistoryListing{false, {}};
    }
    return out;
}

HistoryChanges HistoryFiles::changes(bool afresh) noexcept {
    HistoryChanges out;
    try {
        texts_->prune();  // the texts of the records no one holds any more
        if (afresh) {
            seen_.clear();
            round_ = 0;
        }
        out.whole = round_ == 0;
        const fs::path folder = paths_.history();
        // Asked before the listing, so that a change made while it runs is told next time.
        std::optional<std::vector<std::string>> told;
        const bool folderChanged = !once_ ? watchOf(folderChanges_, folder).changed(&told) : true;
        if (!afresh && !out.whole && sawAll_ && !folderChanged) return out;  // nothing new, nothing gone
        // Told entry by entry what changed since a call that saw every file: only those files are
        // looked at, and the folder is not listed.
        const bool byName = !afresh && !out.whole && sawAll_ && told.has_value();
        if (byName) {
            // And the files this source removed since, whose removal may have failed unseen.
            told->insert(told->end(), recheck_.begin(), recheck_.end());
            std::sort(told->begin(), told->end());
            told->erase(std::unique(told->begin(), told->end()), told->end());
            std::erase_if(*told, [](const std::string& n) { return !files::isJsonName(n); });
        }
        recheck_.clear();
        sawAll_ = false;
        listed_.reset();
        sortedListed_.reset();
        goneSince_.clear();
        // The folder is held open for the whole call: each file is stat'ed and read by its name
        // within it, and no path is built for a file that did not change.
        bool missing = false;
        auto open = files::OpenFolder::open(folder, &missing);
        int error = open || missing ? 0 : errno;
        const std::vector<std::string>* given = !open ? nullptr : byName ? &*told : once_ ? once_->names(folder) : nullptr;
        std::optional<files::NameList> own;
        if (open && !given) {
            own = open->names();
            if (!own) error = errno;
            else own->keepIf([](std::string_view n) { return files::isJsonName(n); });
        } else if (!open && missing) {
            own.emplace();  // no folder: nothing in it, whatever was listed before
        }
        const bool listed = given || own;
        StateWrites::shared().listed(folder, listed, error);
        if (!listed) return HistoryChanges{false, false, {}, {}};
        const std::size_t count = given ? given->size() : own->size();
        auto nameAt = [&](std::size_t i) -> std::string_view { return given ? std::string_view((*given)[i]) : (*own)[i]; };
        auto cName = [&](std::size_t i) { return given ? (*given)[i].c_str() : own->c_str(i); };
        const unsigned round = round_ + 1;

        // Every file is stat'ed here, on the caller's thread: an unchanged file needs nothing
        // more, so the reading threads start only where enough files changed to need them.
        struct Changed {
            std::size_t index = 0;
            std::optional<files::FileStamp> stamp;
            Seen* known = nullptr;
        };
        std::vector<Changed> changed;
        for (std::size_t i = 0; i < count; ++i) {
            auto stamp = open->stampOf(cName(i));
            auto known = seen_.find(nameAt(i));
            if (stamp && known != seen_.end() && *stamp == known->second.stamp) {
                known->second.round = round;
                continue;
            }
            changed.push_back(Changed{i, stamp, known == seen_.end() ? nullptr : &known->second});
        }
        struct Read {
            Seen seen;
            std::shared_ptr<Ended> record;
        };
        const bool handedOn = round_ > 0;  // none before the first look: nothing was archived
        auto read = readEach<Read>(changed.size(), [&](std::size_t k) -> std::optional<Read> {
            const std::string_view name = nameAt(changed[k].index);
            const std::string id = SessionFiles::idOfName(std::string(name));
            Read r;
            // A file this program's archive wrote: its record as the archive handed it on.
            if (handedOn && changed[k].stamp) {
                if (auto handed = cache_->take(folder / name, endedKind(), *changed[k].stamp)) {
                    r.seen.stamp = *changed[k].stamp;
                    if (*handed && (*handed)->session_id == id) {
                        r.record = std::make_shared<Ended>(**handed);  // the caller's own copy
                        r.seen.decoded = true;
                    }
                    return r;
                }
            }
            // A file that cannot be read now is not one that fails to decode: nothing is remembered.
            auto bytes = open->readRegular(cName(changed[k].index), kSessionFileCap, &r.seen.stamp);
            if (!bytes) return std::nullopt;
            auto record = parseEnded(*bytes, texts_.get());
            // A record that names another id than its file is not that session's history.
            if (record && record->session_id == id) {
                r.record = std::make_shared<Ended>(std::move(*record));
                r.seen.decoded = true;
            }
            return r;
        });
        // A read that gave up part way tells nothing; the next call compares with this one's predecessor.
        if (read.size() != changed.size()) {
            for (auto& entry : seen_)
                if (entry.second.round == round) entry.second.round = round_;
            return HistoryChanges{false, false, {}, {}};
        }
        round_ = round;
        bool sawAll = true;
        for (std::size_t k = 0; k < read.size(); ++k) {
            if (!read[k]) {
                sawAll = false;  // to be read again next time
                continue;
            }
            // Listed once for the run, the folder is looked at once: nothing is kept to tell a later
            // look what changed (that one reads every file again, a whole answer).
            if (once_) {
                if (read[k]->record) out.records.push_back(std::move(read[k]->record));
                continue;
            }
            Seen& now = read[k]->seen;
            now.round = round;
            Seen* at = changed[k].known;
            const bool added = !at;
            if (added) at = &seen_.emplace(std::string(nameAt(changed[k].index)), Seen{}).first->second;
            // A whole answer starts from nothing seen, so every file of it was read just now.
            if (read[k]->record) out.records.push_back(std::move(read[k]->record));
            else if (!out.whole && !added && at->decoded)
                out.gone.push_back(SessionFiles::idOfName(std::string(nameAt(changed[k].index))));
            *at = now;
        }
        // What was seen before and not now is gone: of every file, or of the files told of.
        auto forget = [&](auto it) {
            if (it->second.decoded && !out.whole) out.gone.push_back(SessionFiles::idOfName(it->first));
            return seen_.erase(it);
        };
        if (byName) {
            for (const std::string& name : *told)
                if (auto it = seen_.find(name); it != seen_.end() && it->second.round != round) forget(it);
        } else {
            for (auto it = seen_.begin(); it != seen_.end();) it = it->second.round == round ? std::next(it) : forget(it);
        }
        if (!given) listed_ = std::move(own);
        sawAll_ = sawAll;
        if (once_) round_ = 0;
    } catch (...) {
        BC_ESCAPED();
        seen_.clear();
        round_ = 0;
        sawAll_ = false;
        listed_.reset();
        sortedListed_.reset();
        goneSince_.clear();
        return HistoryChanges{false, false, {}, {}};
    }
    return out;
}

void HistoryFiles::remove(const std::string& id) noexcept {
    // Its stamp forgotten: the next call tells it gone, or reads again a file that outlived its removal.
    if (isPlainName(id))
        if (auto it = seen_.find(id + ".json"); it != seen_.end()) {
            it->second.stamp = files::FileStamp{};
            try {
                recheck_.push_back(it->first);
            } catch (...) {
                BC_ESCAPED();
                sawAll_ = false;
            }
        }
    SessionFiles(paths_, *cache_).deleteEnded(id);
    try {
        if (isPlainName(id) && !files::entryExists(paths_.history() / (id + ".json"))) {
            if (sortedListed_) forgetListed(sortedListed_, id + ".json");
            else if (listed_) goneSince_.insert(id + ".json");
            if (once_) once_->removed(paths_.history(), id + ".json");
        }
    } catch (...) {
        BC_ESCAPED();
    }
}

}  // namespace brindlecove
