/*
 * Shows the setup checklist and keeps it current. `refresh` repairs and gathers on the background
 * executor, then hands the status to the main one, where `present` builds a new checklist and
 * either swaps it into the open window or opens one. One timer refreshes while the window is open;
 * the other, started by `watch`, opens the window when a setup that was ready no longer is.
 * Buttons lead to `perform`, whose permission requests run in the background and end in `show`.
 * Callbacks that may come late hold a weak reference from `life_`, so they do nothing once the
 * object has gone.
 */
#include "AppShell/SetupWindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QVBoxLayout>

namespace brindlecove {

namespace {

QString textOf(const std::string& s) { return QString::fromStdString(s); }

// Makes a label owned by `parent`. A size of 0 keeps the default font size, and secondary text
// takes its colour from a palette role, so it follows a change of appearance.
QLabel* label(const QString& text, QWidget* parent, double points = 0, bool bold = false, bool secondary = false) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    if (points > 0) f.setPointSizeF(points);
    f.setBold(bold);
    l->setFont(f);
    if (secondary) l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Builds one row: the mark on the left; title, state, explanation, possible loss and button on the
// right. The object names let the row and its changing parts be found from outside.
QWidget* rowView(const SetupRow& row, const std::function<void(const SetupAction&)>& act, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(textOf("row-" + row.id));
    auto* h = new QHBoxLayout(view);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* mark = label(QString(), view, 15);
    mark->setObjectName("mark");
    // The font must be set before this, because the symbol is chosen by what that font can draw.
    mark->setText(SetupChecklist::markText(row.mark, mark->font()));
    mark->setFixedWidth(24);
    mark->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    h->addWidget(mark, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout();
    lines->setSpacing(3);
    auto* top = new QHBoxLayout();
    top->addWidget(label(textOf(row.title), view, 0, true));
    if (row.optional && row.mark != SetupRow::Mark::info) {
        auto* tag = label("Optional", view, 9);
        tag->setStyleSheet("QLabel { padding: 0 5px; border-radius: 7px; background: rgba(128,128,128,0.25); }");
        top->addWidget(tag);
    }
    top->addStretch(1);
    auto* state = label(textOf(row.state), view);
    state->setObjectName("state");
    if (row.mark == SetupRow::Mark::problem) {
        state->setStyleSheet("QLabel { color: #d70015; }");
    } else {
        state->setForegroundRole(QPalette::PlaceholderText);
    }
    top->addWidget(state);
    lines->addLayout(top);
    auto* subtitle = label(textOf(row.subtitle), view, 0, false, true);
    subtitle->setWordWrap(true);
    lines->addWidget(subtitle);
    if (row.loss) {
        auto* loss = label(textOf(*row.loss), view);
        loss->setObjectName("loss");
        loss->setWordWrap(true);
        lines->addWidget(loss);
    }
    if (row.button) {
        auto* button = new QPushButton(textOf(row.button->title), view);
        button->setAutoDefault(false);
        // The action and the callback are copied into the connection, since `row` belongs to a
        // list that goes once the checklist is built.
        QObject::connect(button, &QPushButton::clicked, view, [act, action = row.button->action] {
            if (act) act(action);
        });
        lines->addSpacing(2);
        lines->addWidget(button, 0, Qt::AlignLeft);
    }
    h->addLayout(lines, 1);
    return view;
}

// The window: closing it by its close button tells the controller.
class ChecklistWindow : public QWidget {
public:
    std::function<void()> closed;

protected:
    // Both the close button and `SetupWindow::close` end up here, so the cleanup in `closed` has a
    // single path. The callback may only schedule the window's deletion, because this event is
    // still running in it.
    void closeEvent(QCloseEvent* e) override {
        QWidget::closeEvent(e);
        if (closed) closed();
    }
};

}  // namespace

const char* SetupChecklist::markSymbol(SetupRow::Mark mark) {
    switch (mark) {
        case SetupRow::Mark::done: return "\u2705";
        case SetupRow::Mark::waiting: return "\u23F3";
        case SetupRow::Mark::problem: return "\u274C";
        case SetupRow::Mark::info: break;
    }
    return "\u2139\uFE0F";
}

// A glyph index of 0 is the missing-glyph box.
bool SetupChecklist::drawsWhole(const QString& text, const QFont& font) {
    // A layout applies font fallback, so a symbol that only another installed font has still
    // counts as drawable. It has no glyph runs until a line is made, and an empty text has none at
    // all and answers false.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty()) return false;
    for (const QGlyphRun& run : runs)
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0) return false;
    return true;
}

QString SetupChecklist::markText(SetupRow::Mark mark, const QFont& font) {
    const QString symbol = QString::fromUtf8(markSymbol(mark));
    // Decided for each symbol by itself: if only the hourglass cannot be drawn, waiting rows get
    // the plain symbol and done rows keep theirs.
    if (drawsWhole(symbol, font)) return symbol;
    // Without a colour emoji font: plain symbols that DejaVu Sans has.
    switch (mark) {
        case SetupRow::Mark::done: return QString::fromUtf8("\u2714");
        case SetupRow::Mark::waiting: return QString::fromUtf8("\u25F7");
        case SetupRow::Mark::problem: return QString::fromUtf8("\u2718");
        case SetupRow::Mark::info: break;
    }
    return QString::fromUtf8("\u2139");
}

SetupChecklist::SetupChecklist(const SetupStatus& status, std::function<void(const SetupAction&)> act,
                               std::function<void()> done, QWidget* parent)
    : QWidget(parent) {
    setObjectName("checklist");
    auto* v = new QVBoxLayout(this);
    v->setSpacing(12);
    v->setContentsMargins(20, 20, 20, 20);
    // With the width fixed, wrapped text changes only the height, which the window then follows.
    setFixedWidth(520);
    v->addWidget(label(SetupWindow::kTitle, this, 17, true));
    v->addWidget(label(QString::fromStdString(status.required()), this, 0, false, true));
    const std::vector<SetupRow> rows = status.rows();
    // Two passes put the required rows above the divider and the optional ones below, each group
    // in its own order: required A, optional B, required C shows as A, C, B.
    for (const SetupRow& row : rows)
        if (!row.optional) v->addWidget(rowView(row, act, this));
    v->addWidget(divider(this));
    for (const SetupRow& row : rows)
        if (row.optional) v->addWidget(rowView(row, act, this));
    v->addWidget(divider(this));
    auto* bottom = new QHBoxLayout();
    bottom->addWidget(label("Start a Claude or Codex session and it appears here.", this, 0, false, true));
    bottom->addStretch(1);
    auto* doneButton = new QPushButton("Done", this);
    doneButton->setDefault(true);
    doneButton->setAutoDefault(true);
    done_ = std::move(done);
    connect(doneButton, &QPushButton::clicked, this, [this] {
        if (done_) done_();
    });
    bottom->addWidget(doneButton);
    v->addLayout(bottom);
}

void SetupChecklist::keyPressEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Enter on the keypad carries the keypad modifier, so it is removed before the test;
    // Shift+Enter still goes to the base class. The key is handled here because Qt's default
    // button works only inside a QDialog.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::NoModifier && done_) {
        e->accept();
        done_();  // the window is deleted later, never inside this event
        return;
    }
    QWidget::keyPressEvent(e);
}

SetupWindow::SetupWindow(Parts parts) : parts_(std::move(parts)) {
    timer_.setInterval(kRefreshMs);
    // Neither timer starts here: this one runs from the opening of the window to its closing, the
    // other from `watch` on. The callback may hold `this`, since `refresh` calls it only while the
    // object lives.
    connect(&timer_, &QTimer::timeout, this, [this] {
        refresh([this](const SetupStatus& status) {
            lastReady_ = status.ready();
            // The window may have been closed while the status was gathered, and a late answer
            // must not open it again.
            if (window_) present(status);
        });
    });
    watch_.setInterval(kWatchMs);
    watch_.setTimerType(Qt::VeryCoarseTimer);
    connect(&watch_, &QTimer::timeout, this, [this] { check(); });
}

SetupWindow::~SetupWindow() {
    // Ended first, so that work still queued finds no owner. The window is then deleted directly,
    // which sends no close event, so `closed` does not run.
    life_.end();
    delete window_.data();
}

// Wraps `f` so that it gets the object when it is still alive at the call, and does nothing
// otherwise.
template <class F>
std::function<void()> SetupWindow::weakly(F f) {
    auto weak = life_.weak();
    return [weak, f = std::move(f)] {
        if (auto* self = weak.get()) f(*self);
    };
}

void SetupWindow::refresh(std::function<void(const SetupStatus&)> then) {
    // Everything the background work needs is taken out here, so it never touches this object,
    // which may go meanwhile. The main executor is held by reference and must outlive that work.
    Executor& main = parts_.main;
    auto repair = parts_.repair;
    auto gather = parts_.gather;
    auto weak = life_.weak();
    parts_.background.post([&main, repair, gather, weak, then = std::move(then)] {
        // The repair comes before the gathering, so the status already shows its result. Its
        // answer decides whether the trust question is asked later, on the main executor.
        const bool trust = repair ? repair() : false;
        SetupStatus status = gather ? gather() : SetupStatus{};
        main.post([weak, trust, status = std::move(status), then] {
            // The weak reference is read only here, on the main executor, and not in the
            // background.
            auto* self = weak.get();
            if (!self) return;
            if (trust && self->parts_.askCodexTrust) self->parts_.askCodexTrust();
            if (then) then(status);
        });
    });
}

void SetupWindow::show() {
    // The window appears, or changes if it is already open, only once the status has been
    // gathered.
    refresh([this](const SetupStatus& status) { present(status); });
}

void SetupWindow::check() {
    refresh([this](const SetupStatus& status) {
        // Only the step from ready to not ready opens the window. Ready then not ready opens it;
        // not ready twice in a row does not, so a user who closed an unfinished checklist is left
        // alone.
        if (lastReady_ == true && !status.ready() && !window_) present(status);
        lastReady_ = status.ready();
    });
}

void SetupWindow::watch() {
    // The timer's first tick comes a whole interval later, so the first check is made now.
    check();
    watch_.start();
}

void SetupWindow::woke() {
    // An extra check between the ticks, made only once `watch` has been called.
    if (watch_.isActive()) check();
}

void SetupWindow::present(SetupStatus status) {
    // The requests still running are known here and not to `gather`, so they are added before the
    // status is shown. The copy in `shown_` lets `perform` redraw without gathering again.
    status.asking = asking_;
    shown_ = status;
    auto act = [weak = life_.weak()](const SetupAction& a) {
        if (auto* self = weak.get()) self->perform(a);
    };
    auto done = [weak = life_.weak()] {
        if (auto* self = weak.get()) self->close();
    };
    auto* checklist = new SetupChecklist(status, act, done);
    // An open window keeps its place and its timer; only its content is replaced.
    if (window_) {
        QLayout* box = window_->layout();
        // The checklist shown may be the one whose button asked for this one (Allow): it goes
        // on a later turn, once its click is over.
        while (QLayoutItem* item = box->takeAt(0)) {
            if (QWidget* shown = item->widget()) {
                shown->hide();
                shown->deleteLater();
            }
            // `takeAt` hands over the layout item but not its widget, so the item is deleted here
            // and the widget on its own above.
            delete item;
        }
        box->addWidget(checklist);
        return;
    }
    auto* window = new ChecklistWindow();
    window->setWindowTitle(kTitle);
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* box = new QVBoxLayout(window);
    box->setContentsMargins(0, 0, 0, 0);
    // Keeps the window at the size its content asks for, so it grows and shrinks as checklists are
    // swapped.
    box->setSizeConstraint(QLayout::SetFixedSize);
    box->addWidget(checklist);
    // Runs inside the window's close event, hence the deferred deletion. Clearing `window_` at
    // once makes the next `present` build a new window.
    window->closed = weakly([](SetupWindow& self) {
        self.timer_.stop();
        if (self.window_) self.window_->deleteLater();
        self.window_ = nullptr;
    });
    window_ = window;
    // Recorded as already seen: after an unfinished checklist is closed, the next check finds no
    // change and does not open it again.
    lastReady_ = status.ready();
    if (QScreen* screen = window->screen()) {
        // The size has to be settled before the window can be centred. On a free area of 1920 by
        // 1080 at the origin, a window of 520 by 400 gets 959 - 259 = 700 and 539 - 199 = 340 as
        // its corner.
        window->adjustSize();
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window->show();
    window->raise();
    window->activateWindow();
    timer_.start();
}

void SetupWindow::close() {
    if (window_) window_->close();
}

void SetupWindow::perform(const SetupAction& action) {
    Executor& main = parts_.main;
    switch (action.kind) {
        case SetupAction::Kind::allow: {
            const std::string id = action.bundleID;
            // A second press while the first request runs does nothing. The id stays in `asking_`
            // until the answer is back, and the checklist is redrawn at once to show it.
            if (asking_.count(id)) return;
            asking_.insert(id);
            if (shown_) present(*shown_);
            auto ask = parts_.ask;
            // Removes the id before the new status is shown, so the row no longer counts as
            // asking. `show` also opens the window again if it was closed meanwhile.
            auto back = weakly([id](SetupWindow& self) {
                self.asking_.erase(id);
                self.show();
            });
            parts_.background.post([&main, ask, id, back] {
                if (ask) ask(id);
                main.post(back);
            });
            return;
        }
        // Two permissions in turn: automation of System Events is asked for in the background
        // unless it is already allowed, then accessibility on the main executor if it is still
        // missing. The second question is put whatever the answer to the first was.
        case SetupAction::Kind::allowTabs: {
            auto automation = parts_.automation;
            auto ask = parts_.ask;
            auto back = weakly([](SetupWindow& self) {
                if (self.parts_.accessibility && !self.parts_.accessibility() && self.parts_.askAccessibility)
                    self.parts_.askAccessibility();
                self.show();
            });
            parts_.background.post([&main, automation, ask, back] {
                const std::string events(SetupCheck::systemEventsID);
                if (!(automation && automation(events) == Permission::allowed) && ask) ask(events);
                main.post(back);
            });
            return;
        }
        case SetupAction::Kind::openAutomationSettings:
            if (parts_.openLink) parts_.openLink(kAutomationSettings);
            return;
        case SetupAction::Kind::openAccessibilitySettings:
            if (parts_.openLink) parts_.openLink(kAccessibilitySettings);
            return;
        case SetupAction::Kind::openCodexSettings:
            // The link is preferred; where nothing handles it, the installed app is launched
            // instead, and without the app nothing happens.
            if (parts_.handlesLink && parts_.handlesLink(kCodexSettings)) {
                if (parts_.openLink) parts_.openLink(kCodexSettings);
            } else if (parts_.isInstalled && parts_.isInstalled(std::string(SetupCheck::codexAppID))) {
                if (parts_.launch) parts_.launch(std::string(SetupCheck::codexAppID));
            }
            return;
        case SetupAction::Kind::getClaudeCode:
            if (parts_.openLink) parts_.openLink(kClaudeCodeSetup);
            return;
    }
}

}  // namespace brindlecove
