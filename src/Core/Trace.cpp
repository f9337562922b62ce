/*
 * Turns a trace entry into one line of JSON and hands it to the sink's function. TraceLine::json
 * picks a builder by the entry's type, and the builder appends its keys in order to a LineWriter,
 * whose finish closes the line. Values that need real encoding go through dumpJson; a nested
 * record that throws there becomes null, so the rest of the line survives. KeptTrace::write
 * catches whatever else is thrown, since it is noexcept.
 */
#include "Core/Trace.h"
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "Kernel/Escaped.h"

namespace brindlecove {
namespace {

// Text that the encoder would write unchanged between quotes.
bool plainText(std::string_view s) {
    // Bytes from 0x7f up are refused, so non-ASCII text takes the encoder's route. An empty string
    // counts as plain.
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
        // The parameter hides the method of the same name, hence the this->.
        this->key(key);
        out_ += json;
        return *this;
    }

    // The check comes before the key is written because raw writes the key itself. A value such as
    // a"b goes through dumpJson, which adds the quotes and the escape.
    LineWriter& text(std::string_view key, std::string_view value) {
        if (!plainText(value)) return raw(key, dumpJson(Json(std::string(value))));
        this->key(key);
        out_ += '"';
        out_ += value;
        out_ += '"';
        return *this;
    }

    // An id as its text form, "m12" or "s40".
    template <char Letter>
    LineWriter& id(std::string_view key, const NumberedID<Letter>& value) {
        this->key(key);
        char buf[24];
        // to_chars writes no terminating zero, so the text ends at res.ptr.
        auto res = std::to_chars(buf, buf + sizeof buf, value.n);
        out_ += '"';
        out_ += Letter;
        out_.append(buf, res.ptr);
        out_ += '"';
        return *this;
    }

    LineWriter& time(std::string_view key, double at) {
        std::string s = TraceLine::stamp(at);
        return s.empty() ? raw(key, "null") : text(key, s);
    }

    // A record's JSON, keys sorted; null when it cannot be written.
    template <class MakeJson>
    LineWriter& record(std::string_view key, MakeJson&& make) {
        // The value is built and dumped before raw touches the line, so a throw from either leaves
        // no key without a value.
        std::string dumped;
        try {
            dumped = dumpJson(make());
        } catch (...) {
            BC_ESCAPED();
            dumped = "null";
        }
        return raw(key, dumped);
    }

    // Closes the inner and the outer object and moves the buffer out, so the writer is spent
    // afterwards; callers must write std::move(w).finish().
    std::string finish() && {
        out_ += "}}";
        return std::move(out_);
    }

private:
    // Keys go out unescaped, so they must be plain text.
    void key(std::string_view key) {
        if (!first_) out_ += ',';
        first_ = false;
        out_ += '"';
        out_ += key;
        out_ += "\":";
    }

    std::string out_;
    bool first_ = true;
};

std::string receivedLine(const TraceEntry::Received& r) {
    const Envelope& e = r.envelope;
    LineWriter w("received");
    w.id("id", e.id).time("at", e.at).text("from", text(e.from));
    // An empty handle has no trigger to ask for a name, so both keys are written as null.
    if (e.trigger) {
        w.text("trigger", e.trigger.traceName()).record("data", [&] { return e.trigger.toJson(); });
    } else {
        w.raw("trigger", "null").raw("data", "null");
    }
    // Without a cause the key is left out, not written as null.
    if (e.cause) w.id("cause", *e.cause);
    w.id("root", e.root);
    return std::move(w).finish();
}

std::string ranLine(const TraceEntry::Ran& r) {
    LineWriter w("ran");
    w.id("id", r.id).time("at", r.at);
    if (r.step) {
        w.text("step", r.step.traceName()).text("on", text(r.on)).record("data", [&] {
            return r.step.toJson();
        });
    } else {
        w.raw("step", "null").text("on", text(r.on)).raw("data", "null");
    }
    // A done result is a bare JSON string; other results are written as their own record.
    if (r.result.isDone()) {
        w.raw("result", "\"done\"");
    } else {
        w.record("result", [&] { return r.result.toJson(); });
    }
    w.id("for", r.forEnvelope);
    return std::move(w).finish();
}

std::string rejectedLine(const TraceEntry::Rejected& r) {
    LineWriter w("rejected");
    w.id("id", r.id)
        .time("at", r.at)
        .record("reason", [&] { return r.reason.toJson(); })
        .id("for", r.forEnvelope);
    return std::move(w).finish();
}

}  // namespace

std::string TraceLine::stamp(double secondsSince1970) {
    if (!std::isfinite(secondsSince1970)) return {};
    // Rounds toward the past on both sides of 1970: -0.0005 seconds becomes -1 ms, not 0.
    double ms = std::floor(secondsSince1970 * 1000.0);
    // Years 0000 to 9999: four digits, and well inside time_t.
    if (ms < -62167219200000.0 || ms > 253402300799999.0) return {};
    // The range check must come first, as casting a double that does not fit the integer is
    // undefined.
    auto total = static_cast<std::int64_t>(ms);
    std::int64_t seconds = total / 1000;
    std::int64_t millis = total % 1000;
    // Division truncates toward zero, so times before 1970 need a borrow: -500 ms gives 0 s and
    // -500 ms, which becomes -1 s and 500 ms, or 23:59:59.500 on the last day of 1969.
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return {};
    // "YYYY-MM-DDTHH:MM:SS.mmmZ", digits written by hand (no locale, no printf).
    std::string out = "0000-00-00T00:00:00.000Z";
    // Fills a field from its last digit leftwards; end is the index of that digit. digits(22, 7,
    // 3) writes 7, 0, 0 at 22, 21, 20, which reads 007.
    auto digits = [&out](std::size_t end, int value, int width) {
        for (int i = 0; i < width; ++i, value /= 10)
            out[end - static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    digits(3, tm.tm_year + 1900, 4);
    digits(6, tm.tm_mon + 1, 2);
    digits(9, tm.tm_mday, 2);
    digits(12, tm.tm_hour, 2);
    digits(15, tm.tm_min, 2);
    digits(18, tm.tm_sec, 2);
    digits(22, static_cast<int>(millis), 3);
    return out;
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
    // Calling an empty std::function would throw, so the entry is dropped before its line is
    // built.
    if (!append_) return;
    try {
        append_(TraceLine::json(entry));
    } catch (...) {
        BC_ESCAPED();
        // A lost line changes nothing else in the engine.
    }
}

}  // namespace brindlecove
