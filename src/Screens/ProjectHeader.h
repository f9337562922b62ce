#pragma once

// The header row of a group in a place's list: the group's name in bold and
// its "+". A double click renames the group; the context menu holds the
// group's actions for the place being shown. The list keeps one header per
// group name and updates it in place.

#include <QWidget>

#include "Core/Ledger.h"
#include "ScreensModel/Menus.h"

class QLabel;

namespace brindlecove {

class NewSessionPlus;

class ProjectHeader final : public QWidget {
    Q_OBJECT

public:
    ProjectHeader(const MenuContext& context, ProjectRecord project, double k, QWidget* parent = nullptr);

    // A newer record of the same group.
    void setProject(const ProjectRecord& project, double k);

    const ProjectRecord& project() const noexcept { return project_; }
    QLabel* nameLabel() const noexcept { return name_; }
    NewSessionPlus* plus() const noexcept { return plus_; }
    // The context menu's entries as they are now.
    Menu actions() const;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    MenuContext context_;
    ProjectRecord project_;
    QLabel* name_;
    NewSessionPlus* plus_;
    double k_;
};

}  // namespace brindlecove
