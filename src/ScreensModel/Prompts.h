#pragma once

// The questions the HUD asks in modal alerts and panels, and the alert for an
// engine problem. The texts, buttons and rules live here; a `Dialogs` port
// runs the alerts (the toolkit's form comes with the views; `HeadlessDialogs`
// declines everything).
//
// Every alert first brings the application to the front; buttons are listed
// in order, the first is the default (Return), and a button titled "Cancel"
// answers Escape. Main thread only; each call blocks until answered.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Results.h"
#include "Core/SessionRecord.h"
#include "Core/Snapshot.h"
#include "Core/Trigger.h"

namespace brindlecove {

class HUD;

// One modal alert.
struct Alert {
    // A pop-up button (not pull-down) whose first item starts selected.
    struct PopUp {
        std::vector<std::string> items;
        double width = 240;
        double height = 26;
        bool operator==(const PopUp&) const = default;
    };
    // A text field that starts with keyboard focus.
    struct TextField {
        std::string text;
        double width = 240;
        double height = 24;
        bool operator==(const TextField&) const = default;
    };

    std::string message;
    std::string informative;
    std::vector<std::string> buttons;  // none: the toolkit's single "OK"
    std::variant<std::monostate, PopUp, TextField> accessory;

    bool operator==(const Alert&) const = default;
};

// How an alert was answered.
struct AlertAnswer {
    std::size_t button = 0;    // index into the buttons, in order
    std::size_t selected = 0;  // the pop-up's selected item
    std::string text;          // the text field's value
};

// Runs alerts and the folder panel.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual AlertAnswer run(const Alert& alert) noexcept = 0;
    // A panel that picks one folder, with `prompt` on its confirming button;
    // the folder's path, or none when cancelled.
    virtual std::optional<std::string> chooseFolder(const std::string& prompt) noexcept = 0;
};

// Answers every alert with "Cancel" where it has one (else its first button)
// and every folder panel with none.
class HeadlessDialogs final : public Dialogs {
public:
    AlertAnswer run(const Alert& alert) noexcept override;
    std::optional<std::string> chooseFolder(const std::string& prompt) noexcept override;
};

class Prompts {
public:
    using Short = std::function<std::string(const std::string&)>;

    // `terminalTitles`: whether terminal tab titles arrive here (they name a session left unnamed).
    explicit Prompts(Dialogs& dialogs, bool terminalTitles = true)
        : dialogs_(dialogs), terminalTitles_(terminalTitles) {}

    // The rename prompt's label: what an empty name falls back to.
    static std::string renameLabel(bool terminalTitles);

    // True when the confirming button was chosen.
    bool confirm(const std::string& title, const std::string& text, const std::string& button) const;
    // The chosen folder, or none.
    std::optional<std::string> folder() const;
    // A group's folder from the recent ones (newest first), shown through
    // `short`; straight to the folder panel when there are none.
    std::optional<std::string> groupFolder(const std::string& name, const std::vector<std::string>& recent,
                                           const Short& shortTitle) const;
    // Asks for a session's new name and delivers `RenameSession` on "Rename";
    // the empty name is delivered too.
    void rename(const SessionRecord& record, const HUD& hud) const;

private:
    Dialogs& dialogs_;
    bool terminalTitles_;
};

// Where no terminal can be driven, the actions that would open a session in one are answered
// with one alert, before anything is sent, and nothing starts.
namespace NoTerminal {
// Whether the trigger opens a session in a terminal: a new session, a branch, a resume of an
// ended session other than a Codex app one (that opens its link), an undo that reopens one
// (also one still being closed), or the Desk bar's resume.
bool opens(const AnyTrigger& trigger, const Snapshot& snapshot);
// "Brindlecove can't open a terminal on this computer", with why.
Alert alert();
}  // namespace NoTerminal

// Where nothing opens the Codex app's links, the actions that would open a chat in it are
// answered the same way.
namespace NoCodexApp {
// Whether the trigger opens a Codex app chat: its resume, an undo that reopens one, or the
// Desk bar's resume of one.
bool opens(const AnyTrigger& trigger, const Snapshot& snapshot);
// Whether the trigger brings a live Codex app chat to the front (a click on its row): the alert
// is shown, and the rest of the focus (seen, unflagged) still applies.
bool focuses(const AnyTrigger& trigger, const Snapshot& snapshot);
// "Brindlecove can't open the Codex app on this computer", with why; `running`: for a chat
// that runs (its row was clicked).
Alert alert(bool running = false);
}  // namespace NoCodexApp

// Where nothing here opens a page or folder the program hands to the desktop's opener, the
// action that asked for it is answered with an alert that says where it is.
namespace NoOpener {
enum class What { sessionLog, keptTranscripts, link };
// "Brindlecove can't open the session log on this computer" (or the kept transcripts, or the
// link), with the path or link to open by hand.
Alert alert(What what, const std::string& path);
}  // namespace NoOpener

namespace Problems {
// The alert for a problem the engine reports.
Alert alert(const Problem& problem);
void show(Dialogs& dialogs, const Problem& problem);
}  // namespace Problems

namespace ToolsPrompt {
// Says that the session log needs python3 (there is no installer to start here); false:
// nothing was installed.
bool install(Dialogs& dialogs);
}  // namespace ToolsPrompt

namespace PromptRules {
// Spaces and tabs trimmed from both ends; line breaks stay.
std::string trimmed(const std::string& text);
// "~" and the rest for a path in the home folder (or the home folder itself);
// any other path unchanged.
std::string homeAbbreviated(const std::string& path, const std::string& home);
}  // namespace PromptRules

}  // namespace brindlecove
