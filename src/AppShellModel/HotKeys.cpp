#include "AppShellModel/HotKeys.h"

#include <algorithm>
#include <cstdio>

#include "Kernel/Escaped.h"
#include "WindowFeature/HUDWindow.h"

namespace brindlecove {

namespace {
std::uint32_t counter = 1;
}

void StubHotKeys::installHandler(Handler handler) noexcept {
    try {
        handlers_.push_back(std::move(handler));
    } catch (...) {
        BC_ESCAPED();
    }
}

void StubHotKeys::registerKey(std::uint32_t key, std::uint32_t modifiers, std::uint32_t signature, std::uint32_t id,
                              Answer answer) noexcept {
    try {
        asked_.push_back({key, modifiers, signature, id});
        if (holdAnswers) {
            held_.emplace_back(id, std::move(answer));
            return;
        }
        const bool accepted = std::find(accepts.begin(), accepts.end(), id) != accepts.end();
        if (answer) answer(accepted ? 0 : status);
    } catch (...) {
        BC_ESCAPED();
    }
}

void StubHotKeys::answerHeld(int refusal, const std::vector<std::uint32_t>& accepted) {
    auto held = std::move(held_);
    held_.clear();
    for (auto& [id, answer] : held) {
        const bool yes = std::find(accepted.begin(), accepted.end(), id) != accepted.end();
        if (answer) answer(yes ? 0 : refusal);
    }
}

bool StubHotKeys::press(std::uint32_t id) const {
    auto handlers = handlers_;
    for (const auto& handler : handlers)
        if (handler && handler(id)) return true;
    return false;
}

HotKey::HotKey(HotKeys& keys, std::uint32_t key, std::uint32_t modifiers, std::function<void()> action,
               const Log& log, Answered answered)
    : id_(counter++), action_(std::move(action)) {
    auto weak = life_.weak();
    keys.installHandler([weak, id = id_](std::uint32_t pressed) {
        if (pressed != id) return false;
        if (auto* self = weak.get()) {
            if (self->action_) self->action_();
        }
        return true;
    });
    keys.registerKey(key, modifiers, kHotKeySignature, id_,
                     [weak, log, answered = std::move(answered)](int status) {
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
