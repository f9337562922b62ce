/*
 * Holds the window's state in two kinds. Lasting settings are changed by copying the current ones,
 * altering a field and passing the copy to change, which sets and saves it. Passing state, such as
 * a drag width or the skittish and invisible modes, is set directly and not saved here. Row frames
 * take a third path: both reports feed settleRows, which emits rowsMoved only when the visible
 * rows differ.
 */
#include "WindowFeature/HUDWindow.h"

#include <utility>

#include "WindowFeature/WindowRules.h"

namespace brindlecove {

HUDWindow::HUDWindow(WindowSettingsStore& store) : settings_(willChange, store.load()), store_(store) {}

PanelMode HUDWindow::mode() const noexcept {
    if (stub()) return Minimized{};
    return Expanded{};
}

double HUDWindow::width() const {
    // A width being dragged wins over the saved one until resized clears it.
    return PanelGeometry::width(dragging() ? dragging() : settings().width, textScale());
}

ListSizing HUDWindow::sizing() const {
    return mode().sizing(room());
}

void HUDWindow::change(WindowSettings next) {
    settings_.set(std::move(next));
    // Saves what settings_ now holds, since next has been moved from.
    store_.save(settings());
}

void HUDWindow::zoom(int step) {
    WindowSettings next = settings();
    next.textScale = WindowRules::zoomed(next.textScale, step);
    change(std::move(next));
}

void HUDWindow::setStub(bool on) {
    WindowSettings next = settings();
    next.stub = on;
    change(std::move(next));
}

void HUDWindow::toggleStub() {
    setStub(!stub());
}

void HUDWindow::expand() {
    // Does nothing when already expanded, which spares a needless save.
    if (stub()) setStub(false);
}

void HUDWindow::setHidden(bool on) {
    WindowSettings next = settings();
    next.hidden = on;
    change(std::move(next));
}

void HUDWindow::resized(double toWidth) {
    dragging_.set(std::nullopt);
    WindowSettings next = settings();
    next.width = PanelGeometry::clamped(toWidth);
    change(std::move(next));
}

void HUDWindow::resetSize() {
    WindowSettings next = settings();
    next.width.reset();
    change(std::move(next));
}

void HUDWindow::skipSkittishIntro() {
    WindowSettings next = settings();
    next.skittishIntroOff = true;
    change(std::move(next));
}

void HUDWindow::setInvisible(bool on) {
    // Invisible and skittish exclude each other: turning one on turns the other off. Turning
    // invisible off does not bring skittish back.
    if (on) {
        skittish_.set(false);
        fled_.set(false);
    }
    invisible_.set(on);
}

void HUDWindow::setSkittish(bool on) {
    skittish_.set(on);
    if (on) {
        invisible_.set(false);
    } else {
        fled_.set(false);
    }
}

void HUDWindow::setFled(bool value) {
    // Fled can be true only while skittish, so a late true after skittish ends is taken as false.
    const bool next = value && skittish();
    if (next != fled()) fled_.set(next);
}

void HUDWindow::resizing(double toWidth) {
    dragging_.set(toWidth);
}

void HUDWindow::setRoom(std::optional<double> height) {
    if (height != room()) room_.set(height);
}

void HUDWindow::setTip(std::optional<Tip> tip) {
    tip_.set(std::move(tip));
}

void HUDWindow::report(const Frames& rows) {
    laidOut_ = rows;
    settleRows();
}

void HUDWindow::report(const std::optional<Rect>& viewport) {
    viewport_ = viewport;
    settleRows();
}

void HUDWindow::settleRows() {
    Frames visible;
    // Without a viewport no row counts as visible, so frames reported earlier are cleared.
    if (viewport_) {
        for (const auto& [id, frame] : laidOut_) {
            const double m = frame.midY();
            // The midpoint decides: in a viewport from 0 to 300, a row from 260 to 310 counts
            // (285), one from 280 to 330 does not (305).
            if (viewport_->minY() <= m && m <= viewport_->maxY()) visible.emplace(id, frame);
        }
    }
    if (visible == rowFrames_) return;
    // Stored before the signal, so listeners that read the frames get the new ones.
    rowFrames_ = std::move(visible);
    rowsMoved.emit();
}

void HUDWindow::show(const std::string& tab) {
    if (tab == showing_) return;
    showing_ = tab;
    rowsMoved.emit();
}

void HUDWindow::point(const std::set<std::string>& at) {
    if (at != pointedAt()) pointedAt_.set(at);
}

}  // namespace brindlecove
