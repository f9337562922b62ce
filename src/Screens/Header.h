#pragma once

// The HUD's top line: one tab per place that fits (the rest under "More"),
// each with its number or, on a minimized panel's Desk, its status summary,
// and a red badge of unseen needs; then the eye, hide and stub buttons. While
// the pointer rests on a button its hint replaces the tabs. A double click on
// the empty background minimizes or expands the panel. The decisions are
// HeaderRules; this draws them and turns clicks into calls on the models.

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "Screens/AlertBadge.h"
#include "Screens/HUDEnvironment.h"
#include "Screens/KeyedWidgets.h"
#include "Screens/TabLabel.h"

class QHBoxLayout;
class QMenu;
class QStackedLayout;

namespace brindlecove {

class Header : public QWidget {
    Q_OBJECT
public:
    explicit Header(HUDEnvironment& env, QWidget* parent = nullptr);

    // Redraws from the models.
    void refresh();

    const std::vector<TabLabel*>& tabs() const noexcept { return tabs_; }
    // The "More" menu's button; none when every tab fits.
    QToolButton* more() const noexcept { return more_->isHidden() ? nullptr : more_; }
    QLabel* moreBadge() const noexcept { return more() && !moreBadge_->isHidden() ? moreBadge_ : nullptr; }
    // The badge over a shown tab; none when it has none.
    QLabel* badgeOf(const TabLabel* tab) const;
    // Opens the "More" menu, as a click on it does; answers it.
    QMenu* openMore();
    // Puts the badges over their tabs again (after the header moved or was laid out).
    void placeBadges();
    QToolButton* eyeButton() const noexcept { return eye_; }
    QToolButton* hideButton() const noexcept { return hide_; }
    QToolButton* stubButton() const noexcept { return stub_; }
    // The hint shown in place of the tabs; none while no button is hovered.
    // It is the current tooltip of the button under the pointer, so it follows
    // a label that changes under the pointer (the stub button after its click).
    std::optional<std::string> hovered() const { return hovered_; }
    void setHovered(std::optional<std::string> hint);
    // The label showing the hint: cut at its end with "…" when wider than the
    // room left of the buttons; the buttons never move for it.
    QLabel* hintLabel() const noexcept { return hint_; }
    // The eye button's context menu.
    void fillEyeMenu(QMenu& menu);

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QToolButton* button(const char* hintKey);
    // The eye, hide and stub buttons' symbols, tooltips and sizes.
    void refreshButtons();
    // Shows the hovered button's hint in place of the tabs; answers whether it shows.
    bool showHint();
    // The shown tabs and their badges, in the fitting's order.
    void refreshTabs(const HeaderRules& rules, const HeaderRules::Layout& layout);
    // "More", with its badge, when some tabs did not fit.
    void refreshMore(const HeaderRules::Layout& layout);
    void reportEyeFrame();
    QWidget* overlay();

    HUDEnvironment& env_;
    QStackedLayout* lead_;
    QHBoxLayout* tabsRow_;
    QLabel* hint_;
    std::vector<TabLabel*> tabs_;
    KeyedWidgets<PlaceID, TabLabel> byPlace_;
    KeyedWidgets<PlaceID, AlertBadge> badges_;
    std::vector<PlaceInfo> hidden_;
    QToolButton* more_ = nullptr;
    AlertBadge* moreBadge_ = nullptr;
    double k_ = 1;
    QToolButton* eye_;
    QToolButton* hide_;
    QToolButton* stub_;
    std::optional<std::string> hovered_;
    QPointer<QToolButton> under_;  // the button the pointer rests on
};

}  // namespace brindlecove
