#pragma once

// Triggers, steps, a port and flows for driving the engine in tests.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Flow.h"
#include "Core/Ledger.h"
#include "Core/Plan.h"
#include "Core/Snapshot.h"
#include "Core/Step.h"
#include "Core/Subsystem.h"
#include "Kernel/Json.h"

namespace brindlecove::testing {

// A request from the HUD carrying one text.
struct Poke {
    static constexpr std::string_view kTraceName = "Poke";
    using Source = From::Window;
    std::string text;
    bool operator==(const Poke&) const = default;
    Json toJson() const { return ObjectWriter().put("text", text).done(); }
    static Result<Poke> fromJson(const Json& j) {
        ObjectReader r(j);
        Poke p{r.req<std::string>("text")};
        return r.finish(std::move(p));
    }
};

// A clock tick without fields that no flow answers.
struct Stray {
    static constexpr std::string_view kTraceName = "Stray";
    using Source = From::Clock;
    bool operator==(const Stray&) const = default;
    Json toJson() const { return Json::object(); }
    static Result<Stray> fromJson(const Json&) { return Stray{}; }
};

// The port the test steps run on; every call is written down.
class Notebook {
public:
    virtual ~Notebook() = default;
    virtual void note(const std::string& text) noexcept = 0;
};

class RecordingNotebook final : public Notebook {
public:
    void note(const std::string& text) noexcept override {
        calls.push_back(text);
        if (then) then(text);
    }
    std::vector<std::string> calls;
    std::function<void(const std::string&)> then;  // runs inside the port call
};

// Writes its text into the notebook.
struct Write {
    static constexpr std::string_view kTraceName = "Write";
    using Target = Notebook;
    std::string text;
    bool operator==(const Write&) const = default;
    StepResult run(Notebook& notebook) const noexcept {
        notebook.note(text);
        return StepResult::done();
    }
    Json toJson() const { return ObjectWriter().put("text", text).done(); }
    static Result<Write> fromJson(const Json& j) {
        ObjectReader r(j);
        Write w{r.req<std::string>("text")};
        return r.finish(std::move(w));
    }
};

// A port nothing is registered for.
class Unwired {
public:
    virtual ~Unwired() = default;
};

struct Unplugged {
    static constexpr std::string_view kTraceName = "Unplugged";
    using Target = Unwired;
    bool operator==(const Unplugged&) const = default;
    StepResult run(Unwired&) const noexcept { return StepResult::done(); }
    Json toJson() const { return Json::object(); }
    static Result<Unplugged> fromJson(const Json&) { return Unplugged{}; }
};

// A step on the ledger itself: sets the order of the session list.
struct SetOrder {
    static constexpr std::string_view kTraceName = "SetOrder";
    using Target = Ledger;
    std::vector<std::string> ids;
    bool operator==(const SetOrder&) const = default;
    StepResult run(Ledger& ledger) const noexcept {
        ledger.setOrder(ids);
        return StepResult::done();
    }
    Json toJson() const { return ObjectWriter().put("ids", ids).done(); }
    static Result<SetOrder> fromJson(const Json& j) {
        ObjectReader r(j);
        SetOrder s{r.req<std::vector<std::string>>("ids")};
        return r.finish(std::move(s));
    }
};

// A live session record in a terminal, on the desk.
inline SessionRecord liveRecord(std::string id, std::string state, double since = 1714564800) {
    SessionRecord r;
    r.id = std::move(id);
    r.title = r.id;
    r.place = PlaceID::desk;
    Live live;
    live.state = std::move(state);
    live.since = since;
    r.life = Life::live(live);
    return r;
}

// An ended session record, on the desk.
inline SessionRecord endedRecord(std::string id, double at = 1714560000) {
    SessionRecord r;
    r.id = std::move(id);
    r.title = r.id;
    r.place = PlaceID::desk;
    r.life = Life::ended(at);
    return r;
}

// Changes the live state of a record made by `liveRecord`.
template <class Edit>
SessionRecord withLive(SessionRecord r, Edit edit) {
    Live live = *r.life.live();
    edit(live);
    r.life = Life::live(live);
    return r;
}

// A ledger whose session list holds the records in the given order.
inline Ledger ledgerOf(std::vector<SessionRecord> records) {
    std::vector<std::string> order;
    for (const auto& r : records) order.push_back(r.id);
    return Ledger(std::move(records), std::move(order), {}, {}, {}, {});
}

// A flow for `Poke` whose plan the test scripts.
struct ScriptedFlow : FlowOf<Poke> {
    std::function<Plan(const Poke&, const Snapshot&)> script;
    Plan plan(const Poke& poke, const Snapshot& snapshot) const { return script(poke, snapshot); }
};

}  // namespace brindlecove::testing
