#pragma once

// The HUD's top line: one tab per place that fits (the rest under "More"),
// each with its number or, on a minimized panel's Desk, its status summary,
// and a red badge of unseen needs; then the eye, hide and stub buttons. While
// the pointer rests on a button its hint replaces the tabs. A double click on
// the empty background minimizes or expands the panel. The decisions are
// HeaderRules; this draws them and turns clicks into calls on the models.

#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "Screens/HUDEnvironment.h"

class QHBoxLayout;
class QMenu;

namespace brindlecove {

// One tab's face: the title, the number or the summary, and the badge.
class TabLabel : public QWidget {
    Q_OBJECT
public:
    TabLabel(const TabModel& tab, double k, QWidget* parent = nullptr);
    const TabModel& model() const noexcept { return tab_; }
    // The badge's text; empty when there is no badge.
    QString badge() const;
    std::function<void()> clicked;
    std::function<void(QMenu&)> menu;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    TabModel tab_;
    double k_;
    QLabel* badge_ = nullptr;
};

class Header : public QWidget {
    Q_OBJECT
public:
    explicit Header(HUDEnvironment& env, QWidget* parent = nullptr);

    // Redraws from the models.
    void refresh();

    const std::vector<TabLabel*>& tabs() const noexcept { return tabs_; }
    // The "More" menu's button; none when every tab fits.
    QToolButton* more() const noexcept { return more_; }
    QLabel* moreBadge() const noexcept { return moreBadge_; }
    QToolButton* eyeButton() const noexcept { return eye_; }
    QToolButton* hideButton() const noexcept { return hide_; }
    QToolButton* stubButton() const noexcept { return stub_; }
    // The hint shown in place of the tabs; none while no button is hovered.
    std::optional<std::string> hovered() const { return hovered_; }
    void setHovered(std::optional<std::string> hint);
    // The eye button's context menu.
    void fillEyeMenu(QMenu& menu);

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* button(const char* hintKey);
    void reportEyeFrame();

    HUDEnvironment& env_;
    QHBoxLayout* tabsRow_;
    QLabel* hint_;
    std::vector<TabLabel*> tabs_;
    QToolButton* more_ = nullptr;
    QLabel* moreBadge_ = nullptr;
    QToolButton* eye_;
    QToolButton* hide_;
    QToolButton* stub_;
    std::optional<std::string> hovered_;
};

}  // namespace brindlecove
