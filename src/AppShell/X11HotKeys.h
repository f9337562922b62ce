#pragma once

// The global hot keys on an X11 display: each combination is a passive key
// grab on the root window, made on the X connection the toolkit already has,
// once as it is and once with each of CapsLock and NumLock (and both), so the
// key works whatever the lock keys say. Presses arrive through a native event
// filter on the main thread.
//
// Nothing here waits for the X server: the keyboard's mapping is asked for
// when the object is made, the grabs are sent as checked requests followed by
// one request with a reply, and a short timer looks, without blocking, for
// that reply; once it is in, every grab's answer is known. A grab the server
// refuses (another client holds the combination) answers the X error's code
// (BadAccess, 10), and the variants that were granted are let go again.
//
// The combinations come in the macOS terms of `HotKey`: control is Control,
// option is the modifier that holds Alt, command the one that holds Super (the
// key with the system's logo), shift is Shift. Where the session is a Wayland
// one, X11 grabs reach the program only while one of its own windows has the
// focus, so every registration answers "unavailable" there, as it does
// without an X11 display at all.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AppShellModel/HotKeys.h"

struct xcb_connection_t;

namespace brindlecove {

class X11HotKeys final : public QObject, public HotKeys, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Over the toolkit's X connection; none (every key unavailable) under
    // another platform or in a Wayland session.
    X11HotKeys();
    // Over a connection of the caller's choice (tests).
    explicit X11HotKeys(xcb_connection_t* connection);
    ~X11HotKeys() override;

    void installHandler(Handler handler) noexcept override;
    void registerKey(std::uint32_t key, std::uint32_t modifiers, std::uint32_t signature, std::uint32_t id,
                     Answer answer) noexcept override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Whether the environment names a Wayland session.
    static bool waylandSession();
    // The X keysym of a macOS virtual key code (the four letters the HUD uses); none for others.
    static std::optional<std::uint32_t> keysymOf(std::uint32_t macKey);
    // A press's modifier state with the lock keys and the mouse buttons taken out.
    static std::uint16_t meaningful(std::uint16_t state, std::uint16_t numLock);

private:
    struct Wanted {
        std::uint32_t key, modifiers, id;
        Answer answer;
        std::vector<unsigned> grabs;  // sequence numbers of the checked grabs
        std::uint8_t keycode = 0;
        std::uint16_t mask = 0;
        std::vector<std::uint16_t> variants;
    };
    struct Grabbed {
        std::uint8_t keycode;
        std::uint16_t mask;
        std::uint32_t id;
        std::vector<std::uint16_t> variants;
    };

    void start();
    void poll();
    bool readMapping();
    void sendGrabs();
    void settle();
    void failAll(int status);
    std::optional<std::uint16_t> maskOf(std::uint32_t modifiers) const;

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    QTimer poll_;
    int polls_ = 0;
    // The keyboard's mapping, once read.
    bool mapped_ = false;
    unsigned modifierCookie_ = 0, keyboardCookie_ = 0;
    void* modifierReply_ = nullptr;
    void* keyboardReply_ = nullptr;
    std::uint16_t alt_ = 0, super_ = 0, numLock_ = 0;
    std::vector<std::uint32_t> keysyms_;  // per keycode from minKeycode_, perKeycode_ columns
    std::uint8_t minKeycode_ = 0;
    int perKeycode_ = 0;
    // Registrations waiting for the mapping, sent ones waiting for the sync reply.
    std::vector<Wanted> waiting_;
    std::vector<Wanted> sent_;
    unsigned syncCookie_ = 0;
    bool syncing_ = false;
    std::vector<Grabbed> grabbed_;
    std::vector<Handler> handlers_;
};

}  // namespace brindlecove
