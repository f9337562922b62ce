/*
 * Turns two kinds of desktop news into callbacks. On the X side a dedicated thread sleeps in
 * `poll`, and a change of the active window leads through its process id to an application name,
 * which is compared with the last one under a lock and, if new, announced through the main
 * executor. A byte in a pipe ends that thread. On the sleep side a short-lived thread makes the
 * bus subscription, and a slot filters the signal.
 */
#include "AppShell/DesktopEvents.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDBusConnection>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "AppShell/X11HotKeys.h"
#include "Kernel/Escaped.h"
#include "TerminalAdapter/Applications.h"

namespace brindlecove {

namespace {

// A blocking round trip. The 0 asks the server to create the atom if no client has yet, so a
// missing reply is what gives `XCB_ATOM_NONE`. Replies are allocated with malloc and freed by the
// caller.
xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The first 32-bit value of a window's property of that type, or none.
std::optional<std::uint32_t> cardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr);
    std::optional<std::uint32_t> value;
    // A missing property still gets a reply, with format 0 and no type, so the reply alone proves
    // nothing. The length asked for above is 1 unit of 32 bits, hence the 4 bytes.
    if (reply && reply->format == 32 && reply->type == type && xcb_get_property_value_length(reply) >= 4) {
        std::uint32_t v = 0;
        std::memcpy(&v, xcb_get_property_value(reply), sizeof v);
        value = v;
    }
    std::free(reply);
    return value;
}

}  // namespace

X11Activation::X11Activation(Executor& main, std::function<void()> activated, Log log)
    : main_(main), activated_(std::move(activated)), log_(std::move(log)) {
    // Without the pipe the thread could not be told to stop, so it is not started and
    // `frontmost()` stays empty.
    if (::pipe2(stop_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] { follow(); });
}

X11Activation::~X11Activation() {
    // The order matters: wake the thread, wait for it, then close the descriptors, which it may be
    // polling until the join returns.
    if (stop_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] auto written = ::write(stop_[1], &byte, 1);
    }
    if (thread_.joinable()) thread_.join();
    for (int fd : stop_)
        if (fd >= 0) ::close(fd);
}

std::optional<std::string> X11Activation::frontmost() const {
    std::lock_guard guard(lock_);
    return front_;
}

void X11Activation::seen(std::optional<std::string> application) {
    {
        std::lock_guard guard(lock_);
        // Going from one window of "firefox" to another ends here. Going to a window with no known
        // application stores none without a call, so returning to "firefox" after that counts as
        // an activation again.
        if (application == front_) return;
        front_ = application;
    }
    // Posted after the lock is released: the callback may ask `frontmost()`, which takes the same
    // mutex.
    if (application && activated_) main_.post(activated_);
}

// The body of the thread. An exception leaving it would end the process, so whatever is thrown is
// caught here.
void X11Activation::follow() noexcept {
    try {
        if (X11HotKeys::waylandSession()) {
            if (log_) log_("no active window is known under Wayland: no application counts as frontmost");
            return;
        }
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return;
        int screen = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screen);
        // A failed `xcb_connect` still returns an object, which has to be released.
        if (!c || xcb_connection_has_error(c)) {
            if (c) xcb_disconnect(c);
            return;
        }
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
        // Steps to the screen the display string selects; ":0.1" gives 1, so one step.
        for (int i = 0; i < screen && roots.rem; ++i) xcb_screen_next(&roots);
        if (!roots.rem) {
            xcb_disconnect(c);
            return;
        }
        const xcb_window_t root = roots.data->root;
        const xcb_atom_t active = atomNamed(c, "_NET_ACTIVE_WINDOW");
        const xcb_atom_t pidAtom = atomNamed(c, "_NET_WM_PID");
        // This connection's own interest in the root window: the toolkit's is its own.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Interest is registered before the first reading, so a change between the two arrives as
        // an event instead of being missed.
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);

        auto current = [&]() -> std::optional<std::string> {
            const auto window = cardinal(c, root, active, XCB_ATOM_WINDOW);
            // Window 0 is how the property says that nothing is active.
            if (!window || *window == 0) return std::nullopt;
            const auto pid = cardinal(c, *window, pidAtom, XCB_ATOM_CARDINAL);
            if (!pid) return std::nullopt;
            return LocalApplications::applicationOf(static_cast<long>(*pid));
        };
        {
            // The application in front at the start is not an activation.
            std::lock_guard guard(lock_);
            front_ = current();
        }
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {stop_[0], POLLIN, 0}};
        while (!xcb_connection_has_error(c)) {
            bool changed = false;
            // The queue is emptied before polling: xcb may already have read events off the socket
            // while waiting for a reply, and `poll` would sleep on them. Several changes in one
            // pass lead to a single lookup.
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                // Masks off the top bit, which marks events sent by another client.
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                    auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
                    if (p->window == root && p->atom == active) changed = true;
                }
                std::free(event);
            }
            if (changed) {
                seen(current());
                continue;  // the replies may have queued further events
            }
            // Waits without a timeout for the X socket or the stop pipe; a wait cut short by a
            // signal just goes round again. A lost connection wakes it too, and the loop condition
            // then ends the thread.
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
            if (fds[1].revents) break;
        }
        xcb_disconnect(c);
    } catch (...) {
        BC_ESCAPED();
        // Nothing more is followed; the frontmost application stays as last seen.
    }
}

SleepWatch::SleepWatch(std::function<void()> woke) : woke_(std::move(woke)) {
    // Reaching the bus and adding the match are round trips: made on a thread of their own, the
    // signal is then delivered on this object's (the main) thread.
    std::thread([this] {
        try {
            QDBusConnection bus = QDBusConnection::systemBus();
            // With no bus, `following_` stays false.
            if (!bus.isConnected()) return;
            // Any sender: a stray signal costs one extra look, never more.
            following_ = bus.connect(QString(), QStringLiteral("/org/freedesktop/login1"),
                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                     QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
        } catch (...) {
            BC_ESCAPED();
            // Nothing is ever told.
        }
    }).detach();
}

void SleepWatch::prepareForSleep(bool sleeping) {
    // logind sends the signal twice for each sleep, with true before and false after; the first is
    // ignored.
    if (!sleeping && woke_) woke_();
}

}  // namespace brindlecove
