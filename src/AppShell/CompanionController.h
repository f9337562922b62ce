#pragma once

// Puts the companion's notices on screen beside the HUD panel: one small
// window per shown notice (a speech bubble pointing at its row, or at the eye
// button with its place named), and the home lantern that counts the notices
// that did not fit and can be dragged anywhere. Bubbles come out of the home
// and glide back into it. A click on a bubble focuses the session's terminal,
// or shows the place that holds it. The decisions are `CompanionPlanning`;
// this keeps the windows.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kernel/Lifeline.h"
#include "Kernel/Signal.h"
#include "AppShellModel/CompanionPlan.h"
#include "Core/Trigger.h"
#include "Kernel/PlaceID.h"
#include "Screens/KeyedWidgets.h"

namespace brindlecove {

class CompanionAim;
class CompanionService;
class HUD;
class HUDWindow;
class UserDefaults;

class CompanionController : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CompanionService& companion;
        HUDWindow& window;
        HUD& hud;
        QWidget& parent;  // the HUD panel
        UserDefaults& defaults;
        std::function<void(const PlaceID&)> reveal;
        std::function<void(const AnyTrigger&)> send;
        std::function<void(const std::string& line)> log = {};  // none: the companion log
        // Whether the bubbles draw their shadow (a compositing manager runs); none: ask the X server.
        std::function<bool()> compositing = {};
    };

    explicit CompanionController(Parts parts);
    ~CompanionController() override;

    // One update on a later turn; more calls before it runs add nothing.
    void updateSoon();
    void update();

    QWidget& home() const noexcept { return *home_; }
    // The speech windows by session id.
    const std::map<std::string, QPointer<QWidget>>& copies() const noexcept { return copies_.held(); }
    const Point& homeOffset() const noexcept { return homeOffset_; }
    // The pointer bend of a shown notice; none when it is not shown.
    const CompanionAim* aim(const std::string& session) const;
    // The home window moved (the user dragged it).
    void homeMoved();
    // The panel moved: every companion window is shifted by the same distance.
    void panelMoved();

private:
    // What the plan is made from: the notices, the panel, its rows and the home's offset, and
    // whether the companion is hidden (then nothing else is gathered).
    CompanionPlanning::Inputs inputs() const;
    // The home: its count drawn, placed where the plan puts it, shown or hidden.
    void placeHome(const CompanionPlanning::Plan& plan, const QRect& homeRect);
    // A bubble no longer planned glides into the home and closes.
    void leave(QWidget* bubble, const QRect& homeRect);
    // One planned bubble: made (coming out of the home) or redrawn when its text changed, its
    // pointer bent, glided to its frame, on screen.
    void showBubble(const CompanionPlanning::Bubble& bubble, bool pointsRight, const QRect& homeRect);
    // A click on the bubble of session `id`: its terminal focused, or, when its row is not in
    // view, the place that holds it shown.
    std::function<void()> clicked(const std::string& id, const std::optional<PlaceID>& place);
    // The log is told each change of what is shown.
    void logShown(const std::string& shown);
    void hideAll();
    void glide(QWidget* window, const QRect& to, std::function<void()> then);
    // Animates the pointer's rise to `rise` over the glide's 0.25 s, ease-in-out.
    void bend(QWidget* window, const std::shared_ptr<CompanionAim>& aim, double rise);
    QWidget* makeWindow() const;
    // Shows a companion window on every desktop.
    void present(QWidget* window);
    void host(QWidget* window, QWidget* content);

    Parts parts_;
    QWidget* home_;
    KeyedWidgets<std::string> copies_;  // the speech windows by session id
    std::vector<QPointer<QWidget>> leaving_;  // gliding into the home before they close
    QPoint panelAt_;
    // Shared with their speech windows, which outlive them while they glide home.
    std::map<std::string, std::shared_ptr<CompanionAim>> aims_;
    std::map<QWidget*, std::string> drawn_;
    bool pending_ = false;
    Point homeOffset_;
    bool homeGrabbed_ = false;  // pressed since it was last shown: its moves are the user's drag
    std::string lastSaid_;
    bool placingHome_ = false;
    std::vector<ScopedConnection> following_;
    Lifeline<CompanionController> life_{*this};
};

}  // namespace brindlecove
