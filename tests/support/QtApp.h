#pragma once

// One QApplication for a whole test program, made on first use. Tests that
// draw widgets call `brindlecove::testing::qtApp()` first; two callers share
// the one application.

#include <QApplication>
#include <cstdlib>

namespace brindlecove::testing {

inline QApplication& qtApp() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "brindlecove-tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down after the test framework's own statics
    // have gone crashes at exit, and the process ends right after anyway.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace brindlecove::testing
