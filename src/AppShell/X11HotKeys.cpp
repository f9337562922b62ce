/*
 * Grabs key combinations on the X root window and calls handlers when one is pressed, without
 * blocking on the server. Construction asks for the keyboard and modifier tables, and a timer
 * polls for the replies; once they are in, waiting registrations go out as a batch of grabs
 * followed by a sync request, whose reply settles the batch. Presses then arrive through the
 * native event filter, which matches them against the granted grabs. A lost connection or a
 * timeout answers what is pending with unavailable and drops the connection for good.
 */
#include "AppShell/X11HotKeys.h"
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Kernel/Escaped.h"
#include "WindowFeature/HotKeyHints.h"

namespace brindlecove {

namespace {

// How often the pending answers are looked for, and for how long at most.
constexpr int kPollMs = 5;
// 1000 polls; the count starts again when the tables are in and when a batch goes out.
constexpr int kPollLimit = 5000 / kPollMs;

// The macOS modifier bits the combinations are written in. `HotKeyHints::keyText` names each
// by the X modifier `maskOf` grabs for it (Ctrl, Shift, Alt, Super), so what a text offers is
// what is grabbed.
constexpr std::uint32_t kCmd = HotKeyHints::kCommand, kShift = HotKeyHints::kShift, kOption = HotKeyHints::kOption,
                        kControl = HotKeyHints::kControl;

// The keysyms by which readMapping() finds the modifier bits for Num Lock, Alt and Super, as
// keyboards may assign them differently.
constexpr std::uint32_t kNumLock = 0xff7f, kAltL = 0xffe9, kAltR = 0xffea, kSuperL = 0xffeb, kSuperR = 0xffec;

xcb_connection_t* toolkitConnection() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui || X11HotKeys::waylandSession()) return nullptr;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Looks without waiting; true with the reply (or error) once it is in.
bool ready(xcb_connection_t* c, unsigned sequence, void** reply, xcb_generic_error_t** error) {
    *reply = nullptr;
    *error = nullptr;
    // Reads what has arrived but does not flush, so requests must be flushed first. The caller
    // frees both results.
    return xcb_poll_for_reply(c, sequence, reply, error) != 0;
}

}  // namespace

bool X11HotKeys::waylandSession() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* type = std::getenv("XDG_SESSION_TYPE");
    // Either variable is enough, so a session with an X display alongside Wayland still counts as
    // Wayland.
    return (display && *display) || (type && std::strcmp(type, "wayland") == 0);
}

std::optional<std::uint32_t> X11HotKeys::keysymOf(std::uint32_t macKey) {
    // The input is a macOS virtual key code, the result the keysym of the lower-case letter. Other
    // keys have none and are answered as unavailable.
    switch (macKey) {
        case 34: return 0x69;  // i
        case 46: return 0x6d;  // m
        case 4: return 0x68;   // h
        case 1: return 0x73;   // s
        default: return std::nullopt;
    }
}

std::uint16_t X11HotKeys::meaningful(std::uint16_t state, std::uint16_t numLock) {
    const std::uint16_t keys = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2 |
                               XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;
    // Drops Caps Lock, Num Lock and the mouse button bits, so the state can equal a grab's mask.
    // With Num Lock on 0x10, Ctrl+Shift arrives as 0x15 and becomes 0x05.
    return static_cast<std::uint16_t>(state & keys & ~numLock);
}

X11HotKeys::X11HotKeys() : X11HotKeys(toolkitConnection()) {}

X11HotKeys::X11HotKeys(xcb_connection_t* connection) : connection_(connection) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] { poll(); });
    if (connection_ && xcb_connection_has_error(connection_)) connection_ = nullptr;
    if (connection_) start();
}

X11HotKeys::~X11HotKeys() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    if (connection_ && !xcb_connection_has_error(connection_)) {
        for (const Grabbed& g : grabbed_)
            for (std::uint16_t v : g.variants)
                xcb_ungrab_key(connection_, g.keycode, root_, static_cast<std::uint16_t>(g.mask | v));
        xcb_flush(connection_);
    }
    std::free(modifierReply_);
    std::free(keyboardReply_);
}

void X11HotKeys::start() {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) {
        connection_ = nullptr;
        return;
    }
    root_ = screens.data->root;
    minKeycode_ = setup->min_keycode;
    modifierCookie_ = xcb_get_modifier_mapping(connection_).sequence;
    keyboardCookie_ =
        xcb_get_keyboard_mapping(connection_, setup->min_keycode,
                                 static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1))
            .sequence;
    xcb_flush(connection_);
    if (QCoreApplication::instance()) QCoreApplication::instance()->installNativeEventFilter(this);
    poll_.start();
}

void X11HotKeys::installHandler(Handler handler) noexcept {
    try {
        handlers_.push_back(std::move(handler));
    } catch (...) {
        BC_ESCAPED();
    }
}

// The answer usually comes later from poll(), but may run within this call when there is no
// connection or the key cannot be mapped.
void X11HotKeys::registerKey(std::uint32_t key, std::uint32_t modifiers, std::uint32_t, std::uint32_t id,
                             Answer answer) noexcept {
    try {
        if (!connection_) {
            if (answer) answer(kUnavailable);
            return;
        }
        waiting_.push_back(Wanted{key, modifiers, id, std::move(answer), {}, 0, 0, {}});
        // Before the tables are in, or while a batch is in flight, the entry stays queued and
        // poll() sends it.
        if (mapped_ && !syncing_) sendGrabs();
        if (!poll_.isActive()) poll_.start();
    } catch (...) {
        BC_ESCAPED();
    }
}

std::optional<std::uint16_t> X11HotKeys::maskOf(std::uint32_t modifiers) const {
    std::uint32_t mask = 0;
    if (modifiers & kControl) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kShift) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kOption) {
        // Leaving the bit out would grab a shorter combination than the one asked for, so there is
        // no mask at all.
        if (!alt_) return std::nullopt;
        mask |= alt_;
    }
    if (modifiers & kCmd) {
        if (!super_) return std::nullopt;
        mask |= super_;
    }
    return static_cast<std::uint16_t>(mask);
}

// Called on each poll until it returns true. A reply that is in is kept, so the next call looks
// just for the other; false also follows failAll(), which has then cleared connection_.
bool X11HotKeys::readMapping() {
    xcb_generic_error_t* error = nullptr;
    void* reply = nullptr;
    if (!modifierReply_) {
        if (!ready(connection_, modifierCookie_, &reply, &error)) return false;
        std::free(error);
        if (!reply) return failAll(kUnavailable), false;
        modifierReply_ = reply;
    }
    if (!keyboardReply_) {
        if (!ready(connection_, keyboardCookie_, &reply, &error)) return false;
        std::free(error);
        if (!reply) return failAll(kUnavailable), false;
        keyboardReply_ = reply;
    }
    auto* keyboard = static_cast<xcb_get_keyboard_mapping_reply_t*>(keyboardReply_);
    perKeycode_ = keyboard->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keyboard);
    keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(keyboard));

    auto* modifiers = static_cast<xcb_get_modifier_mapping_reply_t*>(modifierReply_);
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers);
    const int per = modifiers->keycodes_per_modifier;
    // The rows are Shift, Lock, Control and Mod1 to Mod5, so row 3 gives bit 8, which is Mod1.
    for (int mod = 0; mod < 8; ++mod) {
        for (int j = 0; j < per; ++j) {
            const xcb_keycode_t code = codes[mod * per + j];
            if (!code || code < minKeycode_ || perKeycode_ <= 0) continue;
            // With minKeycode_ 8 and 7 keysyms each, keycode 64 starts at (64 - 8) * 7 = 392.
            const std::size_t at = static_cast<std::size_t>(code - minKeycode_) * static_cast<std::size_t>(perKeycode_);
            for (int col = 0; col < perKeycode_ && at + col < keysyms_.size(); ++col) {
                const std::uint32_t sym = keysyms_[at + col];
                const auto bit = static_cast<std::uint16_t>(1u << mod);
                if (sym == kAltL || sym == kAltR) alt_ = alt_ ? alt_ : bit;
                if (sym == kSuperL || sym == kSuperR) super_ = super_ ? super_ : bit;
                if (sym == kNumLock) numLock_ = numLock_ ? numLock_ : bit;
            }
        }
    }
    mapped_ = true;
    return true;
}

void X11HotKeys::sendGrabs() {
    if (waiting_.empty()) return;
    // Moved out first, as an answer below may register another key and so add to waiting_.
    std::vector<Wanted> batch = std::move(waiting_);
    waiting_.clear();
    for (Wanted& w : batch) {
        std::optional<std::uint32_t> sym = keysymOf(w.key);
        std::optional<std::uint16_t> mask = maskOf(w.modifiers);
        std::uint8_t keycode = 0;
        if (sym && perKeycode_ > 0) {
            // Just the first two columns count, the plain and shifted symbols, and the first match
            // wins: index 393 with 7 per keycode is column 1 of keycode 8 + 56 = 64.
            for (std::size_t i = 0; i < keysyms_.size() && !keycode; ++i)
                if (keysyms_[i] == *sym && i % static_cast<std::size_t>(perKeycode_) < 2)
                    keycode = static_cast<std::uint8_t>(minKeycode_ + i / static_cast<std::size_t>(perKeycode_));
        }
        if (!keycode || !mask) {
            if (w.answer) w.answer(kUnavailable);
            continue;
        }
        w.keycode = keycode;
        w.mask = *mask;
        // X matches a grab's modifiers exactly, so each lock state needs its own grab: two for
        // Caps Lock off and on, four when Num Lock has a bit too.
        w.variants = {0, XCB_MOD_MASK_LOCK};
        if (numLock_) {
            w.variants.push_back(numLock_);
            w.variants.push_back(static_cast<std::uint16_t>(numLock_ | XCB_MOD_MASK_LOCK));
        }
        // Checked requests keep their errors for settle() to fetch by sequence number instead of
        // delivering them as events.
        for (std::uint16_t v : w.variants)
            w.grabs.push_back(xcb_grab_key_checked(connection_, 1, root_, static_cast<std::uint16_t>(w.mask | v),
                                                   keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)
                                  .sequence);
        sent_.push_back(std::move(w));
    }
    if (sent_.empty()) return;
    // A request with a reply after the grabs: once its reply is in, so is every grab's error.
    syncCookie_ = xcb_get_input_focus(connection_).sequence;
    // Holds back further batches until this one is settled.
    syncing_ = true;
    polls_ = 0;
    xcb_flush(connection_);
}

void X11HotKeys::settle() {
    std::vector<Wanted> sent = std::move(sent_);
    sent_.clear();
    for (Wanted& w : sent) {
        int status = 0;
        std::vector<std::uint16_t> granted;
        for (std::size_t i = 0; i < w.grabs.size(); ++i) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            // The sync reply is in, so the outcome is known without waiting: no error means
            // granted. grabs[i] belongs to variants[i].
            ready(connection_, w.grabs[i], &reply, &error);
            std::free(reply);
            if (error) {
                // The first error becomes the status, such as 10 (BadAccess) when another client
                // holds the key; 0 means granted.
                if (status == 0) status = error->error_code;
                std::free(error);
            } else {
                granted.push_back(w.variants[i]);
            }
        }
        if (status != 0) {
            // Half a key is no key: let the granted variants go.
            for (std::uint16_t v : granted)
                xcb_ungrab_key(connection_, w.keycode, root_, static_cast<std::uint16_t>(w.mask | v));
            xcb_flush(connection_);
        } else {
            grabbed_.push_back(Grabbed{w.keycode, w.mask, w.id, w.variants});
        }
        if (w.answer) w.answer(status);
    }
}

// State is cleared before the answers run, so one that registers again finds no connection and is
// refused at once instead of being queued.
void X11HotKeys::failAll(int status) {
    std::vector<Wanted> all = std::move(sent_);
    for (Wanted& w : waiting_) all.push_back(std::move(w));
    sent_.clear();
    waiting_.clear();
    syncing_ = false;
    poll_.stop();
    connection_ = nullptr;
    for (Wanted& w : all)
        if (w.answer) w.answer(status);
}

void X11HotKeys::poll() {
    if (!connection_) return poll_.stop();
    if (xcb_connection_has_error(connection_) || ++polls_ > kPollLimit) return failAll(kUnavailable);
    if (!mapped_) {
        if (!readMapping()) return;
        polls_ = 0;
        sendGrabs();
    }
    if (syncing_) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (!ready(connection_, syncCookie_, &reply, &error)) return;
        std::free(reply);
        std::free(error);
        // Cleared before settle(), so a registration made from an answer can go out at once.
        syncing_ = false;
        settle();
        // Registrations made while these were in flight go out now.
        sendGrabs();
    }
    if (!syncing_ && waiting_.empty()) poll_.stop();
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks an event made with SendEvent and is not part of the type.
    const std::uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Grabs are made on the root window; key events for other windows go on to the toolkit.
    if (key->event != root_) return false;
    const std::uint16_t state = meaningful(key->state, numLock_);
    for (const Grabbed& g : grabbed_) {
        if (g.keycode != key->detail || g.mask != state) continue;
        if (type == XCB_KEY_PRESS) {
            // A copy, as a handler may install another while the list is walked.
            auto handlers = handlers_;
            for (const auto& handler : handlers)
                if (handler && handler(g.id)) break;
        }
        // Releases are swallowed too, though handlers hear of presses only, and so is a press no
        // handler takes.
        return true;
    }
    return false;
}

}  // namespace brindlecove
