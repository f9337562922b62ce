#pragma once

// The one observable model of the HUD panel itself: its persisted settings,
// the appearance modes (invisible, skittish, fled), the width while the edge
// is dragged, the room below the panel, the tooltip, the eye button's frame,
// the frames of the visible rows, the place whose tab is shown and the rows
// the companion points at. Main thread only.
//
// Published properties announce (`willChange`, then their own publisher)
// before every assignment, also of an equal value, unless an operation below
// says it compares first.

#include <map>
#include <optional>
#include <set>
#include <string>

#include "Kernel/Geometry.h"
#include "Kernel/Signal.h"
#include "WindowFeature/PanelGeometry.h"
#include "WindowFeature/Published.h"
#include "WindowFeature/Tip.h"
#include "WindowFeature/WindowSettings.h"

namespace brindlecove {

class HUDWindow {
public:
    using Frames = std::map<std::string, Rect>;

    // Loads the settings once; saves nothing.
    explicit HUDWindow(WindowSettingsStore& store);
    HUDWindow(const HUDWindow&) = delete;
    HUDWindow& operator=(const HUDWindow&) = delete;

    // Announced before any published property changes.
    WillChange willChange;
    // Fires after the visible row frames or the shown tab changed.
    Signal<> rowsMoved;

    // Published state.
    const WindowSettings& settings() const noexcept { return settings_.get(); }
    bool invisible() const noexcept { return invisible_.get(); }
    bool skittish() const noexcept { return skittish_.get(); }
    bool fled() const noexcept { return fled_.get(); }
    const std::optional<Tip>& tip() const noexcept { return tip_.get(); }
    const std::set<std::string>& pointedAt() const noexcept { return pointedAt_.get(); }
    std::optional<double> dragging() const noexcept { return dragging_.get(); }
    std::optional<double> room() const noexcept { return room_.get(); }

    Signal<const WindowSettings&>& settingsPublisher() noexcept { return settings_.publisher(); }
    Signal<const bool&>& invisiblePublisher() noexcept { return invisible_.publisher(); }
    Signal<const bool&>& skittishPublisher() noexcept { return skittish_.publisher(); }
    Signal<const bool&>& fledPublisher() noexcept { return fled_.publisher(); }
    Signal<const std::optional<Tip>&>& tipPublisher() noexcept { return tip_.publisher(); }
    Signal<const std::set<std::string>&>& pointedAtPublisher() noexcept { return pointedAt_.publisher(); }
    Signal<const std::optional<double>&>& draggingPublisher() noexcept { return dragging_.publisher(); }
    Signal<const std::optional<double>&>& roomPublisher() noexcept { return room_.publisher(); }

    // Unpublished state.
    const Rect& eyeFrame() const noexcept { return eyeFrame_; }
    const Frames& rowFrames() const noexcept { return rowFrames_; }
    const Frames& laidOut() const noexcept { return laidOut_; }
    const std::optional<Rect>& viewport() const noexcept { return viewport_; }
    const std::string& showing() const noexcept { return showing_; }

    // Derived on every read.
    double textScale() const noexcept { return settings().textScale; }
    bool stub() const noexcept { return settings().stub; }
    bool hidden() const noexcept { return settings().hidden; }
    PanelMode mode() const noexcept;
    bool sized() const noexcept { return settings().width.has_value(); }
    double width() const;
    ListSizing sizing() const;
    bool skittishIntro() const noexcept { return !settings().skittishIntroOff; }
    bool faint() const noexcept { return invisible() || fled(); }

    // Settings: each assigns a whole new value and saves it, without comparing.
    void zoom(int step);
    void setStub(bool on);
    void toggleStub();
    // Only when stubbed; otherwise neither announces nor saves.
    void expand();
    void setHidden(bool on);
    // Ends an edge drag: clears the live width, then stores `w` within 260...900.
    void resized(double toWidth);
    // The default width returns; a drag in progress keeps showing its width.
    void resetSize();
    void skipSkittishIntro();

    // Transient state, never saved.
    void setInvisible(bool on);
    void setSkittish(bool on);
    // Fled only while skittish; assigned only when it changes.
    void setFled(bool value);
    // The live width during an edge drag, as given.
    void resizing(double toWidth);
    // Assigned only when it changes.
    void setRoom(std::optional<double> height);
    void setTip(std::optional<Tip> tip);
    // Not announced.
    void setEyeFrame(const Rect& frame) noexcept { eyeFrame_ = frame; }
    // Frames of all rows the list laid out, then the visible ones settle.
    void report(const Frames& rows);
    // The list's visible area, then the visible rows settle.
    void report(const std::optional<Rect>& viewport);
    // The raw id of the place whose tab is shown; fires rowsMoved when it changes.
    void show(const std::string& tab);
    // Assigned only when it changes.
    void point(const std::set<std::string>& at);

private:
    void change(WindowSettings next);
    void settleRows();

    Published<WindowSettings> settings_;
    WindowSettingsStore& store_;
    Published<bool> invisible_{willChange, false};
    Published<bool> skittish_{willChange, false};
    Published<bool> fled_{willChange, false};
    Rect eyeFrame_;
    Published<std::optional<Tip>> tip_{willChange, std::nullopt};
    Frames rowFrames_;
    Frames laidOut_;
    std::optional<Rect> viewport_;
    std::string showing_;
    Published<std::set<std::string>> pointedAt_{willChange, {}};
    Published<std::optional<double>> dragging_{willChange, std::nullopt};
    Published<std::optional<double>> room_{willChange, std::nullopt};
};

}  // namespace brindlecove
