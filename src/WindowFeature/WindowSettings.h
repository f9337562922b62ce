#pragma once

#include <optional>

#include "Kernel/Json.h"

namespace brindlecove {

// The HUD panel's persisted settings, kept in state/window.json.
struct WindowSettings {
    double textScale = 1.0;
    bool stub = false;
    bool hidden = false;
    std::optional<double> width;
    bool skittishIntroOff = false;

    bool operator==(const WindowSettings&) const = default;

    // Every key is optional and null counts as missing; a value of the wrong
    // type makes the whole object unreadable.
    static Result<WindowSettings> fromJson(const Json& j) {
        ObjectReader r(j, "window settings");
        WindowSettings s;
        s.textScale = r.opt<double>("textScale").value_or(1.0);
        s.stub = r.opt<bool>("stub").value_or(false);
        s.hidden = r.opt<bool>("hidden").value_or(false);
        s.width = r.opt<double>("width");
        s.skittishIntroOff = r.opt<bool>("skittishIntroOff").value_or(false);
        return r.finish(s);
    }

    // "width" is written only when a width was chosen.
    Json toJson() const {
        return ObjectWriter()
            .put("textScale", textScale)
            .put("stub", stub)
            .put("hidden", hidden)
            .put("width", width)
            .put("skittishIntroOff", skittishIntroOff)
            .done();
    }
};

// The window model's store: loaded once when the model is built, saved after
// each change of a setting. Never fails towards the model.
class WindowSettingsStore {
public:
    virtual ~WindowSettingsStore() = default;
    virtual WindowSettings load() noexcept = 0;
    virtual void save(const WindowSettings& settings) noexcept = 0;
};

}  // namespace brindlecove
