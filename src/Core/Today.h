#pragma once

// The Today port: how the engine changes the session features (live sessions, names,
// closed sessions, projects, places) and brings the ledger up to date with them.
//
// The calls that change a feature leave the ledger alone; only `settle()` makes the
// dispatcher's ledger adopt a fresh projection. So every plan that changes a feature through
// this port ends with a settle: `Settle`, the settle of each `HandOver`, or the one inside
// `ReloadFeatures`.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Core/CatalogueRecord.h"
#include "Core/Flow.h"
#include "Core/Plan.h"
#include "Core/Results.h"
#include "Core/TraceName.h"
#include "Core/WindowTriggers.h"
#include "Kernel/PlaceID.h"

namespace brindlecove {

class Ledger;
struct Missed;

// Implemented once, by the app shell's bridge to the session features. No call reports a
// failure: an id or a name the features do not know changes nothing.
class Today {
public:
    virtual ~Today() = default;

    virtual void focus(const std::string& session) noexcept = 0;
    virtual void toggleFlag(const std::string& session) noexcept = 0;
    // An empty name removes the custom name.
    virtual void rename(const std::string& session, const std::string& name) noexcept = 0;
    // Moves the session next to `next`: behind it when `after`, in front of it otherwise.
    virtual void reorder(const std::string& session, const std::string& next, bool after) noexcept = 0;
    virtual void put(const std::string& session, const PlaceID& place) noexcept = 0;
    virtual void markSaved(const std::string& session) noexcept = 0;
    virtual void resumeClosed(const std::vector<std::string>& sessions) noexcept = 0;
    virtual void incinerate(const std::string& session) noexcept = 0;
    virtual void unincinerate(const RestoreIncinerated& restore) noexcept = 0;
    virtual void erase(const std::string& session) noexcept = 0;
    // A newer session takes the place of an older one: the old one's place, project and custom
    // name, as the features hold them when the call runs, pass to the new one.
    virtual void carryOver(const std::string& old, const std::string& replacement) noexcept = 0;
    virtual void add(const std::string& session, const std::string& project) noexcept = 0;
    virtual void removeFromProject(const std::string& session) noexcept = 0;
    // An empty project name takes the session out of its project.
    virtual void drop(const std::string& session, const std::string& onto) noexcept = 0;
    virtual void createProject(const std::string& name,
                               const std::optional<std::string>& folder) noexcept = 0;
    virtual void renameProject(const std::string& from, const std::string& to) noexcept = 0;
    virtual void deleteProject(const std::string& name) noexcept = 0;
    virtual void pinProject(const std::string& name, const PlaceID& place, bool on) noexcept = 0;
    virtual void setProjectFolder(const std::string& name,
                                  const std::optional<std::string>& folder) noexcept = 0;
    virtual void reorderProject(const std::string& name, const std::string& before) noexcept = 0;
    virtual void reloadAll() noexcept = 0;
    virtual void settle() noexcept = 0;
    // The two sides of the audited reload's check. `shown`: the ledger the engine holds, as the
    // reloads and builds by difference left it (what the HUD is shown). `afresh`: the features
    // read again from their files from scratch (no stamps, no kept order, nothing handed on) and
    // projected from scratch, a ledger of its own; nothing adopted.
    virtual Ledger shown() noexcept = 0;
    virtual Ledger afresh() noexcept = 0;
    // Starts the check off the main thread and answers true (its answer, and any line, come
    // later, on the main thread); false: the caller checks now.
    virtual bool checkLater() noexcept { return false; }
    // Given only a non-empty difference between the two; writes it to the trace and brings what
    // the HUD is shown back to the files.
    virtual void missed(const Missed& missed) noexcept = 0;
};

struct PutInPlace {
    static constexpr std::string_view kTraceName = "PutInPlace";
    using Target = Today;
    std::string session;
    PlaceID place;
    static constexpr auto fields() {
        return std::tuple{field("session", &PutInPlace::session), field("place", &PutInPlace::place)};
    }
    StepResult run(Today& today) const noexcept;
    BC_RECORD(PutInPlace)
};

struct JoinProject {
    static constexpr std::string_view kTraceName = "JoinProject";
    using Target = Today;
    std::string session;
    std::string project;
    static constexpr auto fields() {
        return std::tuple{field("session", &JoinProject::session), field("project", &JoinProject::project)};
    }
    StepResult run(Today& today) const noexcept;
    BC_RECORD(JoinProject)
};

struct NameSession {
    static constexpr std::string_view kTraceName = "NameSession";
    using Target = Today;
    std::string session;
    std::string name;
    static constexpr auto fields() {
        return std::tuple{field("session", &NameSession::session), field("name", &NameSession::name)};
    }
    StepResult run(Today& today) const noexcept;
    BC_RECORD(NameSession)
};

struct MarkSaved {
    static constexpr std::string_view kTraceName = "MarkSaved";
    using Target = Today;
    std::string session;
    static constexpr auto fields() { return std::tuple{field("session", &MarkSaved::session)}; }
    StepResult run(Today& today) const noexcept;
    BC_RECORD(MarkSaved)
};

struct ResumeClosed {
    static constexpr std::string_view kTraceName = "ResumeClosed";
    using Target = Today;
    std::vector<std::string> sessions;
    static constexpr auto fields() { return std::tuple{field("sessions", &ResumeClosed::sessions)}; }
    StepResult run(Today& today) const noexcept;
    BC_RECORD(ResumeClosed)
};

struct ForgetForGood {
    static constexpr std::string_view kTraceName = "ForgetForGood";
    using Target = Today;
    std::string session;
    static constexpr auto fields() { return std::tuple{field("session", &ForgetForGood::session)}; }
    StepResult run(Today& today) const noexcept;
    BC_RECORD(ForgetForGood)
};

// Nests the restore record under "restore" with that trigger's own keys.
struct Unforget {
    static constexpr std::string_view kTraceName = "Unforget";
    using Target = Today;
    RestoreIncinerated restore;
    static constexpr auto fields() { return std::tuple{field("restore", &Unforget::restore)}; }
    StepResult run(Today& today) const noexcept;
    BC_RECORD(Unforget)
};

struct EraseSession {
    static constexpr std::string_view kTraceName = "EraseSession";
    using Target = Today;
    std::string session;
    static constexpr auto fields() { return std::tuple{field("session", &EraseSession::session)}; }
    StepResult run(Today& today) const noexcept;
    BC_RECORD(EraseSession)
};

// Read at step time, not from the snapshot the plan was made against: at the first scan of a
// launch the snapshot is still empty while the features already hold the old session's filing.
struct CarryOver {
    static constexpr std::string_view kTraceName = "CarryOver";
    using Target = Today;
    std::string old;
    std::string replacement;
    static constexpr auto fields() {
        return std::tuple{field("old", &CarryOver::old), field("new", &CarryOver::replacement)};
    }
    StepResult run(Today& today) const noexcept;
    BC_RECORD(CarryOver)
};

struct Settle {
    static constexpr std::string_view kTraceName = "Settle";
    using Target = Today;
    static constexpr auto fields() { return std::tuple<>{}; }
    StepResult run(Today& today) const noexcept;
    BC_RECORD(Settle)
};

// A trigger that makes exactly one Today call itself.
template <class T>
concept HandedOver = requires(const T& trigger, Today& today) {
    T::kTraceName;
    trigger.call(today);
};

// Carries a handed-over trigger to the Today port, makes its call and settles.
// Coded as {"trigger": the trigger's own object}; named "HandOver<" + the trigger's name + ">".
template <HandedOver T>
struct HandOver {
    using Target = Today;
    T trigger;

    static const std::string& traceName() {
        static const std::string name = genericName("HandOver", traceNameOf<T>());
        return name;
    }
    static constexpr auto fields() { return std::tuple{field("trigger", &HandOver::trigger)}; }
    StepResult run(Today& today) const noexcept {
        trigger.call(today);
        today.settle();
        return StepResult::done();
    }
    bool operator==(const HandOver&) const = default;
    BC_FIELDS_JSON(HandOver)
};

// The flow of a handed-over trigger: one `HandOver` of it, whatever its fields hold. The
// snapshot is not consulted; it never rejects and never answers nothing.
template <HandedOver T>
struct HandsOver : FlowOf<T> {
    Plan plan(const T& trigger, const Snapshot&) const { return Plan::run({AnyStep(HandOver<T>{trigger})}); }
};

}  // namespace brindlecove
