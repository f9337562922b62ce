#pragma once

// A view of the running program for the end-to-end tests that drive it from
// outside with an X pointer: while the environment names a file in
// BRINDLECOVE_VIEW_PROBE, the shown widgets (named ones, buttons, labels and
// text fields, with their text and their place on the screen) and the open
// menus' items are written there as JSON a few times a second, whenever they
// changed. The file is replaced atomically, off the main thread.

#include <QObject>
#include <QTimer>
#include <filesystem>
#include <string>

#include "Kernel/Json.h"

namespace brindlecove {

class Executor;

class ViewProbe : public QObject {
    Q_OBJECT
public:
    // None when the environment asks for no probe.
    static ViewProbe* fromEnvironment(Executor& writer, QObject* parent);

    ViewProbe(std::filesystem::path file, Executor& writer, QObject* parent = nullptr);

    // What is on screen now.
    static Json describe();

private:
    void look();

    std::filesystem::path file_;
    Executor& writer_;
    QTimer timer_;
    std::string last_;
};

}  // namespace brindlecove
