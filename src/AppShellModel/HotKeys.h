#pragma once

// The four system-wide key combinations that act on the HUD panel from any
// application: control-option-command with I, M, H and S. `HotKey` registers
// one combination through the `HotKeys` port and runs its action on every
// press; the platform behind the port tells the keys apart by id alone. The
// platform may answer a registration later (an X server refuses a grab after
// the request was sent): until the answer the key counts as not registered. A
// registration that fails is written to the log and the program goes on
// without that key; the ids of the later keys stay where they are.
//
//   HotKey invisible(keys, hotKeyCombos[0], [&] { ... });  // keys: the platform's HotKeys

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "Kernel/Lifeline.h"

namespace brindlecove {

class HUDWindow;

// The modifier mask of control (0x1000), option (0x0800) and command (0x0100).
inline constexpr std::uint32_t kHotKeyModifiers = 0x1900;
// The signature every registration carries ('HUDH').
inline constexpr std::uint32_t kHotKeySignature = 0x48554448;

// What a combination does to the panel.
enum class HotKeyCommand { toggleInvisible, toggleStub, toggleHidden, toggleSkittish };

struct HotKeyCombo {
    std::string_view letter;  // "I", "M", "H", "S"
    std::uint32_t key = 0;    // the virtual key code (ANSI layout)
    std::uint32_t modifiers = kHotKeyModifiers;
    HotKeyCommand command = HotKeyCommand::toggleHidden;
};

// The launch's four combinations, in registration order.
inline constexpr std::array<HotKeyCombo, 4> hotKeyCombos{{
    {"I", 34, kHotKeyModifiers, HotKeyCommand::toggleInvisible},
    {"M", 46, kHotKeyModifiers, HotKeyCommand::toggleStub},
    {"H", 4, kHotKeyModifiers, HotKeyCommand::toggleHidden},
    {"S", 1, kHotKeyModifiers, HotKeyCommand::toggleSkittish},
}};

// The platform's global hot keys.
class HotKeys {
public:
    // Answers whether it handled the press of hot key `id`; a press passes from
    // handler to handler, in installation order, until one handles it.
    using Handler = std::function<bool(std::uint32_t id)>;
    // The platform's status for one registration: 0 when the key is registered.
    using Answer = std::function<void(int status)>;

    // The status of a platform that has no global hot keys (or whose keys would
    // not reach the program, as under Wayland).
    static constexpr int kUnavailable = -9878;

    virtual ~HotKeys() = default;
    virtual void installHandler(Handler handler) noexcept = 0;
    // Registers the combination under `id` and answers once, on the main
    // thread: within the call or on a later turn.
    virtual void registerKey(std::uint32_t key, std::uint32_t modifiers, std::uint32_t signature, std::uint32_t id,
                             Answer answer) noexcept = 0;
};

class HotKey {
public:
    using Log = std::function<void(const std::string& line)>;

    // Told the platform's answer: whether the key is now registered.
    using Answered = std::function<void(bool registered)>;

    // Takes the next id and registers at once; a failure, when the platform
    // answers it, is logged and leaves the object without a working key. The key
    // works as long as the object lives.
    HotKey(HotKeys& keys, std::uint32_t key, std::uint32_t modifiers, std::function<void()> action,
           const Log& log = {}, Answered answered = {});
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;
    ~HotKey();

    std::uint32_t id() const noexcept { return id_; }
    // True once the platform accepted the key.
    bool registered() const noexcept { return registered_; }
    // True once the platform answered, either way.
    bool answered() const noexcept { return answered_; }

    // The next id to hand out; starts at 1, advances with every key made.
    static std::uint32_t next() noexcept;
    // The log line of a failed registration.
    static std::string failureLine(int status);
    // The platform log (standard error).
    static void platformLog(const std::string& line);

private:
    std::uint32_t id_;
    std::function<void()> action_;
    bool registered_ = false;
    bool answered_ = false;
    // What the installed handler holds weakly: presses after the key is gone do nothing.
    Lifeline<HotKey> life_{*this};
};

namespace HotKeyActions {

// What a press does. `toggleHidden` is the application's own show/hide; the
// other three act only while the panel window is visible.
void perform(HotKeyCommand command, HUDWindow& window, bool panelVisible,
             const std::function<void()>& toggleHidden);

}  // namespace HotKeyActions

}  // namespace brindlecove
