#pragma once

// One QApplication for a whole test program, made on first use. Tests that
// draw widgets call `brindlecove::testing::qtApp()` first; two callers share
// the one application. Without an XDG_RUNTIME_DIR, the toolkit's runtime folder
// is one of the program's own under TMPDIR, removed when the program ends.
//
// The views' application-wide objects belong to the one application and live as
// long as it does, so `ViewsAtRest` brings them to rest at the end of every test:
// what one test leaves under way never reaches the next, whatever order the tests
// run in. `ViewLife`: the open menu is closed, the drag and the swipe under way end,
// an asked-for reorder motion is taken and the retired widgets are deleted;
// `SwipeCatcherApp`: its gesture run ends; `DotsClock`: it forgets the dots left on
// screen and stops; `RowTicks`: it forgets the rows left waiting and stops.
// `MenuTracking` holds nothing of a test's but the connections of its live
// tooltips, each of which goes with its tooltip.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Screens/RowTicks.h"
#include "Screens/SwipeView.h"
#include "Screens/ViewLife.h"
#include "Screens/WorkingDots.h"

namespace brindlecove::testing {

class ViewsAtRest final : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (QMenu* menu = ViewLife::openMenu()) menu->close();
        if (DragRun::running()) DragRun::end();
        SwipeCatcherApp::shared().endRun();
        ViewLife::setSwiping(nullptr);
        ViewLife::takeReorderMotion();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ViewLife::sweep();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DotsClock::shared().rest();
        RowTicks::shared().rest();
    }
};

inline QApplication& qtApp() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); !runtime || !*runtime) {
        std::error_code ec;
        static std::string made = (std::filesystem::temp_directory_path(ec) / "bc-runtime-XXXXXX").string();
        if (::mkdtemp(made.data())) {
            setenv("XDG_RUNTIME_DIR", made.c_str(), 1);
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(made, ignored);
            });
        }
    }
    static int argc = 1;
    static char name[] = "brindlecove-tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down after the test framework's own statics
    // have gone crashes at exit, and the process ends right after anyway.
    static QApplication* app = new QApplication(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ViewsAtRest());
    return *app;
}

}  // namespace brindlecove::testing
