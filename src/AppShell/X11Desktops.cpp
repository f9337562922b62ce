/*
 * Talks to the X server over the toolkit's own xcb connection to keep a window on every desktop
 * and to find out whether compositing runs, whether a button is held and where a window is. The
 * functions share no state: each fetches the connection again and turns away early under Wayland,
 * without an X11 application or on a broken connection. Waiting for replies blocks the calling
 * thread, and each reply must be freed with free().
 */
#include "AppShell/X11Desktops.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AppShell/X11HotKeys.h"

namespace brindlecove::X11Desktops {

namespace {

// The value the window manager hints define as "all desktops".
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
// Marks the request as coming from an ordinary application, not a pager.
constexpr std::uint32_t kFromApplication = 1;

}  // namespace

void showOnEvery(QWidget& window) {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui || X11HotKeys::waylandSession()) return;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || xcb_connection_has_error(c)) return;
    // winId() creates the native window if there is none yet, so the property can be set before
    // the window is first mapped.
    const auto id = static_cast<xcb_window_t>(window.winId());
    // One round trip to the X server, made once per show.
    static const char kName[] = "_NET_WM_DESKTOP";
    // The 0 lets the server create the atom if it is missing; the length leaves out the closing
    // NUL.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
    if (!atom) return;
    const xcb_atom_t desktop = atom->atom;
    std::free(atom);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen) {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = desktop;
        message.data.data32[0] = kAllDesktops;
        message.data.data32[1] = kFromApplication;
        // Sent to the root window with these masks, the message reaches the window manager, which
        // selects them there; sending it to the window itself would not.
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    // xcb buffers requests, and neither of these two waits for a reply that would push them out.
    xcb_flush(c);
}

bool compositing() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui || X11HotKeys::waylandSession()) return false;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || xcb_connection_has_error(c)) return false;
    // A compositing manager owns the selection _NET_WM_CM_S<screen>.
    // The default screen is the number after the display's dot (":0.1"), 0 without one.
    int screenNumber = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        // Dots are looked for after the last colon, so one in a host name is ignored: "a.b:0"
        // gives 0, "a.b:0.1" gives 1.
        const char* colon = std::strrchr(display, ':');
        const char* dot = colon ? std::strchr(colon, '.') : nullptr;
        if (dot) screenNumber = std::atoi(dot + 1);
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!owner) return false;
    const bool owned = owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

bool pointerHeld() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui) return false;
    auto* x11 = X11HotKeys::waylandSession() ? nullptr : gui->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || xcb_connection_has_error(c)) return QGuiApplication::mouseButtons() != Qt::NoButton;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return QGuiApplication::mouseButtons() != Qt::NoButton;
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
    if (!pointer) return QGuiApplication::mouseButtons() != Qt::NoButton;
    // Buttons 4 and up are left out, as X11 reports the wheel through them.
    constexpr std::uint16_t kButtons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    const bool held = (pointer->mask & kButtons) != 0;
    std::free(pointer);
    return held;
}

std::optional<QRect> frameOnServer(const QWidget& window) {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui || X11HotKeys::waylandSession()) return std::nullopt;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    // internalWinId() does not create a window; it is 0 until one exists, which ends in no frame.
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    if (!c || xcb_connection_has_error(c) || !id) return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return std::nullopt;
    // Both asked at once: one round trip.
    const auto sizeAsked = xcb_get_geometry(c, id);
    // Geometry is relative to the parent, which may be the window manager's frame, so just its
    // size is used; the place comes from translating the window's corner to the root.
    const auto placeAsked = xcb_translate_coordinates(c, id, screen->root, 0, 0);
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, sizeAsked, nullptr);
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(c, placeAsked, nullptr);
    std::optional<QRect> frame;
    if (size && place) frame = QRect(place->dst_x, place->dst_y, size->width, size->height);
    std::free(size);
    std::free(place);
    return frame;
}

}  // namespace brindlecove::X11Desktops
