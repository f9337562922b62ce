#pragma once

// The status item: an icon in the system tray followed by the number of
// sessions that want attention. A left click shows or hides the HUD; a right
// click opens the status menu, built afresh from `StatusMenu` each time.
// Where there is no system tray (a headless run), the item keeps its title
// and its menu without showing anything.

#include <QMenu>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "AppShellModel/StatusMenu.h"

class QSystemTrayIcon;

namespace brindlecove {

namespace StatusMenuView {
// Appends the entries: headings and disabled lines, separators, submenus, and
// actions with their check marks, second lines and key labels. Choosing an
// entry runs its action after the menu has closed.
void fill(QMenu& menu, const StatusMenuItems& items);
}  // namespace StatusMenuView

class StatusItem : public QObject {
    Q_OBJECT
public:
    StatusItem(std::function<void()> leftClick, std::function<StatusMenuItems()> menu);
    ~StatusItem() override;

    // Shows the count; nothing changes when the text is the same.
    void show(int unread);
    const QString& title() const noexcept { return title_; }
    // How many times the title was set.
    int titleChanges() const noexcept { return changes_; }

    // What a click does: the right button opens the menu, any other toggles the HUD.
    void click(bool right);
    // The menu as it would open now.
    std::unique_ptr<QMenu> buildMenu() const;

    // The icon's tool tip.
    void setToolTip(const std::string& tip);
    const QString& toolTip() const noexcept { return toolTip_; }

    // The tray icon; none without a system tray.
    QSystemTrayIcon* tray() const noexcept { return tray_; }

private:
    void repaint();

    std::function<void()> leftClick_;
    std::function<StatusMenuItems()> menu_;
    QSystemTrayIcon* tray_ = nullptr;
    QString title_;
    QString toolTip_ = QString::fromStdString(StatusMenu::toolTip(HotKeyHints::all()));
    int changes_ = 0;
};

}  // namespace brindlecove
