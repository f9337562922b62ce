#pragma once

// The round "+" of a section header: a borderless button whose menu, built
// afresh each time it opens, starts a new session. 22k square, a faint circle
// behind the symbol while the pointer is over it. The menu belongs to no
// widget (see ViewLife): a change to the list while it shows cannot take it.

#include <QPointer>
#include <QToolButton>
#include <functional>

#include "ScreensModel/Menus.h"

#include <QMenu>

namespace brindlecove {

class NewSessionPlus final : public QToolButton {
    Q_OBJECT

public:
    using Entries = std::function<Menu()>;

    NewSessionPlus(Entries entries, const std::string& tip, double k, QWidget* parent = nullptr);

    void setEntries(Entries entries, const std::string& tip);
    void setScale(double k);

    bool hovered() const noexcept { return hovered_; }
    // The entries as they are now, as the menu shows them when it opens.
    Menu entries() const { return entries_ ? entries_() : Menu{}; }
    // Opens the menu under the button, as a click does; answers it.
    QMenu* openMenu();
    // The menu opened last, while it shows.
    QMenu* shownMenu() const { return shown_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Entries entries_;
    QPointer<QMenu> shown_;
    bool hovered_ = false;
};

}  // namespace brindlecove
