#pragma once

// The round "+" of a section header: a borderless button whose menu, built
// afresh each time it opens, starts a new session. 22k square, a faint circle
// behind the symbol while the pointer is over it.

#include <QToolButton>
#include <functional>

#include "ScreensModel/Menus.h"

class QMenu;

namespace brindlecove {

class NewSessionPlus final : public QToolButton {
    Q_OBJECT

public:
    using Entries = std::function<Menu()>;

    NewSessionPlus(Entries entries, const std::string& tip, double k, QWidget* parent = nullptr);

    bool hovered() const noexcept { return hovered_; }
    // The entries as they are now, as the menu shows them when it opens.
    QMenu* entriesMenu() const noexcept { return menu_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Entries entries_;
    QMenu* menu_;
    bool hovered_ = false;
};

}  // namespace brindlecove
