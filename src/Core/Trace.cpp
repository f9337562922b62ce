#include "Core/Trace.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace brindlecove {
namespace {

// Text that the encoder would write unchanged between quotes.
bool plainText(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') return false;
    return true;
}

// Builds one line as text: {"kind":{"key":value,...}}.
class LineWriter {
public:
    explicit LineWriter(std::string_view kind) {
        out_.reserve(192);
        out_ += "{\"";
        out_ += kind;
        out_ += "\":{";
    }

    // A value already written as JSON text.
    LineWriter& raw(std::string_view key, std::string_view json) {
        if (!first_) out_ += ',';
        first_ = false;
        out_ += '"';
        out_ += key;
        out_ += "\":";
        out_ += json;
        return *this;
    }

    LineWriter& text(std::string_view key, std::string_view value) {
        if (plainText(value)) {
            std::string quoted;
            quoted.reserve(value.size() + 2);
            quoted += '"';
            quoted += value;
            quoted += '"';
            return raw(key, quoted);
        }
        return raw(key, dumpJson(Json(std::string(value))));
    }

    LineWriter& time(std::string_view key, double at) {
        std::string s = TraceLine::stamp(at);
        return s.empty() ? raw(key, "null") : text(key, s);
    }

    // A record's JSON, keys sorted; null when it cannot be written.
    template <class MakeJson>
    LineWriter& record(std::string_view key, MakeJson&& make) {
        std::string dumped;
        try {
            dumped = dumpJson(make());
        } catch (...) {
            dumped = "null";
        }
        return raw(key, dumped);
    }

    std::string finish() && {
        out_ += "}}";
        return std::move(out_);
    }

private:
    std::string out_;
    bool first_ = true;
};

std::string receivedLine(const TraceEntry::Received& r) {
    const Envelope& e = r.envelope;
    LineWriter w("received");
    w.raw("id", '"' + e.id.text() + '"').time("at", e.at).text("from", text(e.from));
    if (e.trigger) {
        w.text("trigger", e.trigger.traceName()).record("data", [&] { return e.trigger.toJson(); });
    } else {
        w.raw("trigger", "null").raw("data", "null");
    }
    if (e.cause) w.raw("cause", '"' + e.cause->text() + '"');
    w.raw("root", '"' + e.root.text() + '"');
    return std::move(w).finish();
}

std::string ranLine(const TraceEntry::Ran& r) {
    LineWriter w("ran");
    w.raw("id", '"' + r.id.text() + '"').time("at", r.at);
    if (r.step) {
        w.text("step", r.step.traceName()).text("on", text(r.on)).record("data", [&] {
            return r.step.toJson();
        });
    } else {
        w.raw("step", "null").text("on", text(r.on)).raw("data", "null");
    }
    if (r.result.isDone()) {
        w.raw("result", "\"done\"");
    } else {
        w.record("result", [&] { return r.result.toJson(); });
    }
    w.raw("for", '"' + r.forEnvelope.text() + '"');
    return std::move(w).finish();
}

std::string rejectedLine(const TraceEntry::Rejected& r) {
    LineWriter w("rejected");
    w.raw("id", '"' + r.id.text() + '"')
        .time("at", r.at)
        .record("reason", [&] { return r.reason.toJson(); })
        .raw("for", '"' + r.forEnvelope.text() + '"');
    return std::move(w).finish();
}

}  // namespace

std::string TraceLine::stamp(double secondsSince1970) {
    if (!std::isfinite(secondsSince1970)) return {};
    double ms = std::floor(secondsSince1970 * 1000.0);
    // Years 0000 to 9999: four digits, and well inside time_t.
    if (ms < -62167219200000.0 || ms > 253402300799999.0) return {};
    auto total = static_cast<std::int64_t>(ms);
    std::int64_t seconds = total / 1000;
    std::int64_t millis = total % 1000;
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return {};
    char buf[40];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                          tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string TraceLine::json(const TraceEntry& entry) {
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, TraceEntry::Received>) {
                return receivedLine(e);
            } else if constexpr (std::is_same_v<E, TraceEntry::Ran>) {
                return ranLine(e);
            } else {
                return rejectedLine(e);
            }
        },
        entry.value);
}

void KeptTrace::write(const TraceEntry& entry) noexcept {
    if (!append_) return;
    try {
        append_(TraceLine::json(entry));
    } catch (...) {
        // A lost line changes nothing else in the engine.
    }
}

void TraceLog::write(const TraceEntry& entry) noexcept {
    try {
        lines_.push_back(TraceLine::json(entry));
    } catch (...) {
        // Out of memory: the line is lost, the engine goes on.
    }
}

}  // namespace brindlecove
