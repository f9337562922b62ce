/*
 * Turns each call on a port into a line of text, so a test can check a plan by comparing strings.
 * A fake's method passes its name and arguments to note(), which has callText::call format them
 * through the of() overloads and appends the result to that fake's list. Where a caller needs an
 * answer, the fake gives one the test has set beforehand, such as a queued ledger or the result of
 * keep(). Where the text leaves out detail, as for missed turns or reviewed ones, the full value
 * is kept beside it.
 */
#pragma once

// Recording fakes of the catalogue's ports. Each call is kept as one line of text, in order,
// e.g. "put(a, desk)", so a test can compare the exact calls of a plan.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Core/ArchivePort.h"
#include "Core/Audited.h"
#include "Core/CompanionPort.h"
#include "Core/Integrations.h"
#include "Core/Ledger.h"
#include "Core/RuntimePort.h"
#include "Core/Today.h"
#include "Kernel/Agent.h"

namespace brindlecove::testing {

namespace callText {
inline std::string of(const std::string& s) {
    return s;
}
// Needed for string literals: without it a const char* would pick the bool overload, because a
// built-in conversion beats one that constructs a std::string, and the text would read "true".
inline std::string of(const char* s) {
    return s;
}
inline std::string of(bool b) {
    return b ? "true" : "false";
}
// With only bool and double for numbers, an int argument is ambiguous and does not compile; pass a
// double.
inline std::string of(double d) {
    return fixedText(d);
}
inline std::string of(Agent a) {
    return std::string(agent::rawValue(a));
}
inline std::string of(const PlaceID& p) {
    return p.rawValue;
}
// An absent value and a present string "none" give the same text, so a test that must tell them
// apart needs another check.
inline std::string of(const std::optional<std::string>& s) {
    return s ? *s : "none";
}
// Items are joined by a bare comma, while call() puts a comma and a space between arguments. The
// ids a and b after an argument x therefore read "x, [a,b]", and an empty list reads "[]".
inline std::string of(const std::vector<std::string>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + list[i];
    return out + "]";
}
inline std::string of(const TabTitle& t) {
    return t.tty + "=" + t.title;
}
// Each tab goes through the overload above, so two tabs give "[tty1=One,tty2=Two]".
inline std::string of(const std::vector<TabTitle>& tabs) {
    std::string out = "[";
    for (std::size_t i = 0; i < tabs.size(); ++i) out += (i ? "," : "") + of(tabs[i]);
    return out + "]";
}
inline std::string of(ScanReport r) {
    return std::string(scanReport::text(r));
}

// "name(a, b, c)"
template <class... A>
std::string call(const std::string& name, const A&... args) {
    // A new of() overload for a type from outside callText must be declared above this template,
    // because argument-dependent lookup does not search callText for it.
    std::string out = name + "(";
    // Cleared after the first argument, so the separator goes only between arguments. For "put"
    // with a and desk the text grows from "put(" to "put(a", then "put(a, desk", and the bracket
    // closes it. Without arguments the fold does nothing and "settle()" results.
    bool first = true;
    ((out += (first ? "" : ", ") + of(args), first = false), ...);
    return out + ")";
}
}  // namespace callText

// Every call made, in order; shared by the fakes below.
struct CallLog {
    // Each fake derives from this struct and so has a list of its own; the order of calls between
    // two different fakes is not recorded.
    std::vector<std::string> calls;
    template <class... A>
    void note(const std::string& name, const A&... args) {
        calls.push_back(callText::call(name, args...));
    }
};

class RecordingToday : public Today, public CallLog {
public:
    void focus(const std::string& s) noexcept override { note("focus", s); }
    void toggleFlag(const std::string& s) noexcept override { note("toggleFlag", s); }
    void rename(const std::string& s, const std::string& n) noexcept override { note("rename", s, n); }
    void reorder(const std::string& s, const std::string& n, bool after) noexcept override {
        note("reorder", s, n, after);
    }
    void put(const std::string& s, const PlaceID& p) noexcept override { note("put", s, p); }
    void markSaved(const std::string& s) noexcept override { note("markSaved", s); }
    void resumeClosed(const std::vector<std::string>& s) noexcept override { note("resumeClosed", s); }
    void incinerate(const std::string& s) noexcept override { note("incinerate", s); }
    // The record is flattened into six arguments in this fixed order, so an expected line must
    // list them the same way, with wasLive last as "true" or "false".
    void unincinerate(const RestoreIncinerated& r) noexcept override {
        note("unincinerate", r.session, r.agent, r.cwd, r.place, r.project, r.wasLive);
    }
    void erase(const std::string& s) noexcept override { note("erase", s); }
    void carryOver(const std::string& old, const std::string& s) noexcept override { note("carryOver", old, s); }
    void add(const std::string& s, const std::string& p) noexcept override { note("add", s, p); }
    void removeFromProject(const std::string& s) noexcept override { note("removeFromProject", s); }
    void drop(const std::string& s, const std::string& onto) noexcept override { note("drop", s, onto); }
    void createProject(const std::string& n, const std::optional<std::string>& f) noexcept override {
        note("createProject", n, f);
    }
    void renameProject(const std::string& from, const std::string& to) noexcept override {
        note("renameProject", from, to);
    }
    void deleteProject(const std::string& n) noexcept override { note("deleteProject", n); }
    void pinProject(const std::string& n, const PlaceID& p, bool on) noexcept override {
        note("pinProject", n, p, on);
    }
    void setProjectFolder(const std::string& n, const std::optional<std::string>& f) noexcept override {
        note("setProjectFolder", n, f);
    }
    void reorderProject(const std::string& n, const std::string& before) noexcept override {
        note("reorderProject", n, before);
    }
    void reloadAll() noexcept override { note("reloadAll"); }
    void settle() noexcept override { note("settle"); }
    // Both answer the queued ledgers in turn, then empty ones.
    Ledger shown() noexcept override {
        note("shown");
        return nextLedger();
    }
    Ledger afresh() noexcept override {
        note("afresh");
        return nextLedger();
    }
    // shown() and afresh() draw on one queue: with L1 and L2 queued, shown() followed by afresh()
    // gives L1, then L2. The empty check comes first because front() on an empty deque is
    // undefined.
    Ledger nextLedger() {
        if (projections.empty()) return Ledger();
        // Copied out before the pop, which destroys the element in the queue.
        Ledger next = projections.front();
        projections.pop_front();
        return next;
    }
    void missed(const Missed& m) noexcept override {
        note("missed", m.rows, m.parts);
        // Keeps the whole report, since the line holds only its rows and parts.
        reported.push_back(m);
    }

    std::deque<Ledger> projections;
    std::vector<Missed> reported;
};

class RecordingRuntime : public SessionRuntime, public CallLog {
public:
    void scan(ScanReport r) noexcept override { note("scan", r); }
    void archive(const std::string& s, double at) noexcept override { note("archive", s, at); }
    void settle(const std::string& s, double at, const std::string& state) noexcept override {
        note("settle", s, at, state);
    }
    void discard(const std::string& s) noexcept override { note("discard", s); }
    void applyTabs(const std::vector<TabTitle>& tabs, const std::string& front,
                   bool terminalFrontmost) noexcept override {
        note("applyTabs", tabs, front, terminalFrontmost);
    }
    void close(const std::string& s) noexcept override { note("close", s); }
    void resume(const std::vector<std::string>& s) noexcept override { note("resume", s); }
    // An absent prompt or origin still takes its place in the line as "none", so the line has five
    // arguments whatever is passed.
    void start(const std::string& s, const std::string& cwd, Agent a,
               const std::optional<std::string>& prompt,
               const std::optional<std::string>& from) noexcept override {
        note("start", s, cwd, a, prompt, from);
    }
};

class RecordingArchive : public Archive, public CallLog {
public:
    // The call is recorded even when the answer is false, so a test can set keeps to false and
    // still see that the attempt was made.
    bool keep(const std::string& s) noexcept override {
        note("keep", s);
        return keeps;
    }
    void restore(const std::string& s) noexcept override { note("restore", s); }
    void release(const std::string& s) noexcept override { note("release", s); }
    void releaseLater(const std::string& s) noexcept override { note("releaseLater", s); }
    void cancelRelease(const std::string& s) noexcept override { note("cancelRelease", s); }
    void refresh() noexcept override { note("refresh"); }
    void keepForever(const std::string& s, bool deleting) noexcept override {
        note("keepForever", s, deleting);
    }

    bool keeps = true;  // what keep() answers
};

class RecordingIntegrations : public Integrations, public CallLog {
public:
    void openLog() noexcept override { note("openLog"); }
    void summarize() noexcept override { note("summarize"); }
    void showKeptTranscripts() noexcept override { note("showKeptTranscripts"); }
};

class RecordingCompanion : public Companion, public CallLog {
public:
    void review(const std::vector<TurnToRead>& turns) noexcept override {
        // Only the session ids go into the line, giving "review([a,b])" for two turns; the
        // complete turns are stored in reviewed, one element per call.
        std::vector<std::string> keys;
        for (const auto& t : turns) keys.push_back(t.session);
        note("review", keys);
        reviewed.push_back(turns);
    }
    std::vector<std::vector<TurnToRead>> reviewed;
};

}  // namespace brindlecove::testing
