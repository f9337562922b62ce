#pragma once

// The program's compiled-in tuning constants, one namespace per area. None of
// them changes at run time, comes from a file or is a user setting. Some share
// a value (the safety net, the restart window and the model timeout are all 60
// seconds) but are separate constants with separate meanings.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Kernel/Geometry.h"

namespace brindlecove::Config {

using Seconds = double;
using Points = double;
using Factor = double;
using Count = std::ptrdiff_t;

namespace Loop {
// The repeating timer that sends SummarizeTick.
inline constexpr Seconds summarizeEvery = 600;
}  // namespace Loop

namespace Look {
// The safety-net scan with its heartbeat.
inline constexpr Seconds net = 60;
// The terminal tab scan while sessions work or a terminal is in front.
inline constexpr Seconds scanEvery = 3;
// The check for the end of a drag.
inline constexpr Seconds dragEvery = 0.5;
// Folder changes within this window make one call.
inline constexpr Seconds coalesce = 0.15;
}  // namespace Look

namespace Sessions {
// Grace of the idle-tab-title test.
inline constexpr Seconds idleTitleGrace = 10;
// A session that ended this close to a restart ended because of it.
inline constexpr Seconds restartWindow = 60;
// How long an ambient session lasts.
inline constexpr Seconds ambientExpiry = 3600;
// How long a reopen stays under way before it may be asked again.
inline constexpr Seconds reopenLapse = 60;
// A process that started later than its session file was last written, by more than
// this, is not the session's process (its id was reused).
inline constexpr Seconds pidStartSlack = 5;
// How often a process that cannot be watched through the kernel is probed for its exit.
inline constexpr Seconds exitPoll = 2;
// How long a transcript that could not be found is not searched for again.
inline constexpr Seconds transcriptNotFoundLapse = 300;
}  // namespace Sessions

namespace Panel {
// Default panel width, multiplied by the text scale when no width is chosen.
inline constexpr Points width = 350;
// Smallest panel size when pinned to the top right of a screen.
inline constexpr Size minSize{80, 24};
// First placement: top-left corner this far left of and below the top-right
// corner of the main screen's visible area.
inline constexpr Size firstInset{320, 20};
// Panel opacity while invisible or fled (1 otherwise).
inline constexpr Factor invisibleAlpha = 0.15;
// Pause after the panel was moved before it settles.
inline constexpr Seconds skittishSettle = 0.2;

namespace Resize {
inline constexpr Points minWidth = 260;
inline constexpr Points maxWidth = 900;
}  // namespace Resize
}  // namespace Panel

namespace Zoom {
// Bounds of the text scale (steps of one tenth).
inline constexpr Factor min = 0.7;
inline constexpr Factor max = 2.0;
}  // namespace Zoom

namespace Controls {
// How long a control stays in its confirming state.
inline constexpr Seconds confirmWindow = 4;
// Pointer rest before a tooltip shows.
inline constexpr Seconds tipDelay = 0.6;
// The eject's slide (ease-out).
inline constexpr Seconds ejectSlide = 0.3;
// The eject's closing (ease-in), after which the eject completes.
inline constexpr Seconds ejectClose = 0.34;
}  // namespace Controls

namespace Swipe {
// Scroll distance after which the swipe locks to one axis.
inline constexpr Points lock = 4;
// Leftward distance at which an ended swipe leaves the button open.
inline constexpr Points openAt = 40;
// Swipe button width before the text scale; the swipe stops at 1.3 times it.
inline constexpr Points buttonWidth = 104;
}  // namespace Swipe

namespace Terminal {
// The pause written into the script that opens a Terminal tab.
inline constexpr Seconds tabOpenDelay = 0.4;
// Checks that a session's process ended after asking it to stop.
inline constexpr Count closeWaitTries = 30;
// Microseconds between two of those checks.
inline constexpr std::uint32_t closeWaitStep = 100000;
}  // namespace Terminal

namespace Companion {
// Characters of a finished turn's texts the turn reader keeps.
inline constexpr Count tailChars = 4000;
// Bytes of the end of a transcript the turn reader reads.
inline constexpr Count readBytes = 1500000;
// The local Ollama server's model.
inline constexpr std::string_view localModel = "qwen3.5:latest";
// Time limit of one model call.
inline constexpr Seconds timeout = 60;
// The Ollama request's "keep_alive".
inline constexpr std::string_view keepAlive = "10m";
// Notices shown at once; the rest are counted as more.
inline constexpr Count copies = 3;
// The notices' glide and rise.
inline constexpr Seconds glide = 0.25;
}  // namespace Companion

namespace Undo {
// Entries the undo history keeps (the newest).
inline constexpr Count depth = 20;
// How long the vault keeps an incinerated session's copy before release.
inline constexpr Seconds incinerateGrace = 600;
// How long the HUD offers "Undo" after an undoable action.
inline constexpr Seconds offerSeconds = 6;
// How long a close of a live session counts as under way, and how long an undo that came
// during it waits for the session to end before it gives up reopening it.
inline constexpr Seconds closeUnderWay = 10;
}  // namespace Undo

}  // namespace brindlecove::Config
