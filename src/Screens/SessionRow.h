#pragma once

// The rows of the HUD's list and their pieces, in Qt.
//
// `RowWidget` is what the list inserts for a session, live or dormant. Other
// pieces hook into a row through it: `setMenuProvider` fills its context menu
// (a right or Control click), `clickGlow()` is its click recogniser, and
// `id()` names its session. Rows report their frames to the content view,
// which finds them as `RowWidget` descendants.
//
// `SessionRow` is a live session: status mark, title with agent tag, and the
// subtitle, refreshed on the row's `RowClock`; a click delivers
// `FocusSession`. `StatusMarkView`, `AgentTagView` and `WorkingDots` are its
// pieces, shared with the dormant row and the header.

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/SessionRecord.h"
#include "Screens/HUDEnvironment.h"
#include "Screens/ViewStyle.h"
#include "ScreensModel/RowText.h"

class QMenu;

namespace brindlecove {

class ClickGlow;

class RowWidget : public QWidget {
    Q_OBJECT
public:
    using MenuProvider = std::function<void(QMenu&)>;

    RowWidget(std::string id, QWidget* parent);

    const std::string& id() const noexcept { return id_; }
    ClickGlow& clickGlow() const { return *glow_; }
    void setMenuProvider(MenuProvider provider) { menu_ = std::move(provider); }
    bool hasMenu() const { return static_cast<bool>(menu_); }
    // The context menu as it would open now (empty without a provider).
    void fillMenu(QMenu& menu) const;

protected:
    void setAction(std::function<void()> action);
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Paints the hover tint and the click flash. A repaint of nothing but parts
    // named by `changesByItself` keeps the tint as it was (see ClickGlow::Tint).
    void paintGlow(QPainter& painter, const QPaintEvent& event) const;
    // A child that repaints by itself (a running time, the working dots).
    void changesByItself(const QWidget* part) { ownParts_.push_back(part); }

private:
    std::string id_;
    ClickGlow* glow_;
    std::vector<const QWidget*> ownParts_;
    MenuProvider menu_;
};

// A live state's mark: "!", the terminal symbol, the working dots or a coloured dot.
// Every variant is centred in a frame `width` wide (16 in rows) and 8 high;
// what stands out of the frame (the "!", the terminal symbol) is drawn, not cut.
class StatusMarkView : public QWidget {
    Q_OBJECT
public:
    StatusMarkView(const std::string& state, bool unread, double k, QWidget* parent = nullptr, int width = 16);
    ~StatusMarkView() override;
    QSize sizeHint() const override { return {width_, 8}; }
    MarkLook look() const noexcept { return look_; }
    // Changes the mark in place.
    void set(const std::string& state, bool unread, double k);

    // The box the mark's ink takes, in its own coordinates: the frame, or more
    // for what stands out of it (the "!", the terminal symbol at larger scales).
    QRectF inkBox() const;
    // Draws the mark with the frame's top-left corner at the painter's origin.
    void paintMark(QPainter& p) const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    void placeInk();

    MarkLook look_;
    double k_;
    int width_;
    QWidget* dots_ = nullptr;
    // Where the ink stands out of the frame it is drawn by a sibling over the
    // frame (a widget's painting is clipped to it), so the frame stays 8 high.
    QPointer<QWidget> ink_;
};

// Three dots with a light walking from left to right, 0.35 s on each, in step
// across every row. The dots keep no timer of their own: one shared clock
// (`DotsClock`) repaints the dots on screen at each step.
class WorkingDots : public QWidget {
    Q_OBJECT
public:
    explicit WorkingDots(QWidget* parent = nullptr);
    ~WorkingDots() override;
    QSize sizeHint() const override { return {16, 8}; }
    // The lit dot at a time of the monotonic clock, in seconds.
    static int litDot(double seconds);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
};

// The one timer behind every working dot: it runs only while some dots are
// on screen, fires at each 0.35-second step of the monotonic clock and
// repaints only the dots.
class DotsClock : public QObject {
    Q_OBJECT
public:
    static DotsClock& shared();
    // Whether the timer runs (some dots show).
    bool running() const;
    // The dots on screen now.
    int showing() const;
    // Steps taken since the program started.
    long steps() const noexcept { return steps_; }
    // Seconds until the next step from a time of the monotonic clock.
    static double untilNextStep(double seconds);

    void add(QWidget* dots);
    void remove(QWidget* dots);
    // Forgets every dot and stops (for tests: dots one test left on screen are not stepped
    // in the next; their own hiding or deletion later removes nothing).
    void rest();

private:
    DotsClock();
    void arm();
    void step();

    QTimer timer_;
    std::vector<QWidget*> dots_;
    long steps_ = 0;
};

// The agent's short name in a capsule outline.
class AgentTagView : public ViewStyle::Label {
    Q_OBJECT
public:
    AgentTagView(const std::string& name, double k, QWidget* parent = nullptr);
    // Shows the tag of an agent, or hides it for one without a tag.
    void showName(const std::optional<std::string>& name, double k);

protected:
    void paintEvent(QPaintEvent*) override;
};

class SessionRow : public RowWidget {
    Q_OBJECT
public:
    SessionRow(const SessionRecord& record, const Live& live, HUDEnvironment& env, QWidget* parent = nullptr);

    // Shows a newer state of the same session in place.
    void setRecord(const SessionRecord& record, const Live& live);
    const SessionRecord& record() const noexcept { return record_; }
    QString title() const;
    QString subtitle() const;
    const StatusMarkView& mark() const { return *mark_; }
    // Recomputes the subtitle for now and waits for the next tick. Only the subtitle is
    // repainted: the row and the list around it are not laid out again.
    void tick();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SessionRecord record_;
    Live live_;
    HUDEnvironment& env_;
    QLabel* title_;
    AgentTagView* tag_;
    QLabel* subtitle_;
    // The subtitle's place in the layout: a tick changes only its running time, which
    // repaints the label alone.
    ViewStyle::LabelBox* subtitleBox_;
    StatusMarkView* mark_;
    QTimer clock_;
    double k_;
};

}  // namespace brindlecove
