/*
 * Connects a key's id to an action through the platform's port, and maps each command to a change
 * of the window. A key installs its press handler first and then asks for registration; both
 * callbacks hold the key weakly, so either may run after it is gone.
 */
#include "AppShellModel/HotKeys.h"

#include <cstdio>

#include "Kernel/Escaped.h"
#include "WindowFeature/HUDWindow.h"

namespace brindlecove {

namespace {
// Ids are used up even when a registration fails, so later keys keep their numbers.
std::uint32_t counter = 1;
}

HotKey::HotKey(HotKeys& keys, std::uint32_t key, std::uint32_t modifiers, std::function<void()> action,
               const Log& log, Answered answered)
    : id_(counter++), action_(std::move(action)) {
    auto weak = life_.weak();
    // The id is captured by value, so a press of a destroyed key's id still counts as handled but
    // runs nothing.
    keys.installHandler([weak, id = id_](std::uint32_t pressed) {
        if (pressed != id) return false;
        if (auto* self = weak.get()) {
            if (self->action_) self->action_();
        }
        return true;
    });
    keys.registerKey(key, modifiers, kHotKeySignature, id_,
                     [weak, log, answered = std::move(answered)](int status) {
                         // The answer may arrive inside registerKey; that works because all
                         // members are built before the constructor's body runs. The flags are set
                         // before the log and the callback, so both see the final state.
                         auto* self = weak.get();
                         if (!self) return;
                         HotKey& hotKey = *self;
                         hotKey.answered_ = true;
                         hotKey.registered_ = status == 0;
                         if (status != 0) (log ? log : Log(platformLog))(failureLine(status));
                         if (answered) answered(status == 0);
                     });
}

HotKey::~HotKey() = default;

std::uint32_t HotKey::next() noexcept { return counter; }

std::string HotKey::failureLine(int status) {
    return "Brindlecove: couldn't register a hot key (" + std::to_string(status) + "); another app may have it";
}

void HotKey::platformLog(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

void HotKeyActions::perform(HotKeyCommand command, HUDWindow& window, bool panelVisible,
                            const std::function<void()>& toggleHidden) {
    // Only toggleHidden ignores panelVisible, since it must also bring a hidden panel back.
    switch (command) {
        case HotKeyCommand::toggleHidden:
            if (toggleHidden) toggleHidden();
            return;
        case HotKeyCommand::toggleInvisible:
            if (panelVisible) window.setInvisible(!window.invisible());
            return;
        case HotKeyCommand::toggleStub:
            if (panelVisible) window.toggleStub();
            return;
        case HotKeyCommand::toggleSkittish:
            if (panelVisible) window.setSkittish(!window.skittish());
            return;
    }
}

}  // namespace brindlecove
