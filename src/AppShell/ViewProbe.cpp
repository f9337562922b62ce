/*
 * Takes a snapshot of the visible windows as JSON every 150 ms and passes it to a writer executor
 * when it differs from the last one. The timer drives the check on the thread that owns the
 * widgets; the snapshot walks the top-level widgets, their descendants and, for menus, their
 * actions. Just the finished text crosses to the writer, so no widget is touched there.
 */
#include "AppShell/ViewProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>
#include <cstdlib>

#include "FileAdapter/FileOps.h"
#include "Kernel/Executor.h"

namespace brindlecove {

namespace {

Json rect(const QRect& r) { return Json::array({r.x(), r.y(), r.width(), r.height()}); }

Json widget(const QWidget* w) {
    Json j = Json::object();
    j["class"] = w->metaObject()->className();
    if (!w->objectName().isEmpty()) j["name"] = w->objectName().toStdString();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) j["text"] = b->text().toStdString();
    if (auto* l = qobject_cast<const QLabel*>(w)) j["text"] = l->text().toStdString();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) j["text"] = e->text().toStdString();
    if (!w->toolTip().isEmpty()) j["tip"] = w->toolTip().toStdString();
    // Mapped to the screen, since a child's own position is relative to its parent.
    j["rect"] = rect(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    return j;
}

bool worthNaming(const QWidget* w) {
    return !w->objectName().isEmpty() || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w);
}

}  // namespace

ViewProbe* ViewProbe::fromEnvironment(Executor& writer, QObject* parent) {
    const char* file = std::getenv("BRINDLECOVE_VIEW_PROBE");
    // A variable that is set but empty counts as unset.
    if (!file || !*file) return nullptr;
    return new ViewProbe(file, writer, parent);
}

ViewProbe::ViewProbe(std::filesystem::path file, Executor& writer, QObject* parent)
    : QObject(parent), file_(std::move(file)), writer_(writer) {
    timer_.setInterval(150);
    connect(&timer_, &QTimer::timeout, this, [this] { look(); });
    timer_.start();
}

Json ViewProbe::describe() {
    Json windows = Json::array();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        Json window = widget(top);
        Json parts = Json::array();
        // The search is recursive and the list flat: nested widgets appear without a trace of
        // their parents.
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (w->isVisible() && worthNaming(w)) parts.push_back(widget(w));
        }
        window["widgets"] = std::move(parts);
        if (auto* menu = qobject_cast<QMenu*>(top)) {
            Json items = Json::array();
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible()) continue;
                // Menu entries are actions, not widgets, so their place comes from the menu's
                // layout and is mapped to the screen here.
                const QRect at = menu->actionGeometry(a);
                items.push_back(Json{{"text", a->text().toStdString()},
                                     {"enabled", a->isEnabled()},
                                     {"rect", rect(QRect(menu->mapToGlobal(at.topLeft()), at.size()))}});
            }
            window["items"] = std::move(items);
        }
        windows.push_back(std::move(window));
    }
    return Json{{"pid", static_cast<long long>(::getpid())}, {"windows", std::move(windows)}};
}

void ViewProbe::look() {
    // Compact output; invalid UTF-8 is replaced, where the default handler would throw.
    std::string text = describe().dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text == last_) return;
    last_ = text;
    // Read by the end-to-end tests as it is rewritten: never a half-written file.
    writer_.post([file = file_, text = std::move(text)] {
        // The task holds its own path and text, so it does not depend on the probe still existing.
        files::writeAtomically(file, text, files::Durability::none);
    });
}

}  // namespace brindlecove
