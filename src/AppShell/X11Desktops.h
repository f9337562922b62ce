#pragma once

// The panel's place on an X11 desktop with virtual desktops (workspaces): like
// a panel that joins every space, it shows on all of them, so switching the
// workspace never leaves the HUD behind. The window says so through the
// desktop hints window managers read (_NET_WM_DESKTOP "all desktops"): as a
// property read when the window is mapped, and as a request to the window
// manager for a window that is already shown. Nothing happens without an X11
// display (Wayland, offscreen).

#include <QRect>
#include <optional>

class QWidget;

namespace brindlecove::X11Desktops {

void showOnEvery(QWidget& window);

// Whether a compositing manager runs (the `_NET_WM_CM_S<n>` selection of the
// default screen has an owner): only then are translucent window edges
// (shadows) drawn as such. One round trip to the X server; false without X11.
bool compositing();

// Whether a mouse button is held down now, as the X server sees it (while the
// window manager moves or resizes a window it holds the pointer, so the
// toolkit hears of no release). Without X11, the toolkit's own button state.
bool pointerHeld();

// The window's frame as the X server has it now: its area in root coordinates,
// in the server's pixels. The toolkit hears of the window manager's changes a
// moment later, and later still while the main thread is busy. One round trip;
// none without X11 or before the window exists.
std::optional<QRect> frameOnServer(const QWidget& window);

}  // namespace brindlecove::X11Desktops
