/*
 * Shows a group's bold name and its plus button in one row, and turns a double click into the
 * rename dialog and a context-menu event into the group's menu. The constructor and setProject
 * both keep a copy of the record and work out the plus button's choice from it and the current
 * snapshot. The callbacks handed out hold copies of the context, not this header, so they do not
 * depend on it still existing.
 */
#include "Screens/ProjectHeader.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include "Screens/MenuBuilder.h"
#include "Screens/NewSessionPlus.h"
#include "Screens/ViewStyle.h"
#include "Screens/ShrinkingLabel.h"
#include "WindowFeature/PanelGeometry.h"

namespace brindlecove {

ProjectHeader::ProjectHeader(const MenuContext& context, ProjectRecord project, double k, QWidget* parent)
    : QWidget(parent), context_(context), project_(std::move(project)), k_(k) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 0);
    row->setSpacing(6);
    name_ = ViewStyle::shrinkingLabel(project_.name, TextScale::body(k), QFont::Bold, false, this);
    row->addWidget(name_);
    row->addSpacing(4);
    row->addStretch(1);
    const PlusChoice choice = Menus::plusFor(project_, context_.hud.snapshot());
    // The choice is fixed here, while the menu itself is made when the callback runs.
    plus_ = new NewSessionPlus([c = context_, choice] { return Menus::plusMenu(c, choice); },
                               Menus::plusTip(choice), k, this);
    row->addWidget(plus_, 0, Qt::AlignVCenter);
}

// Updates the existing widgets in place. The label keeps its text, so the record must carry the
// same name as before.
void ProjectHeader::setProject(const ProjectRecord& project, double k) {
    project_ = project;
    if (k != k_) {
        k_ = k;
        name_->setFont(ViewStyle::font(TextScale::body(k), QFont::Bold));
        plus_->setScale(k);
    }
    // The "+" may now start elsewhere (the group got a folder, its first member changed).
    const PlusChoice choice = Menus::plusFor(project_, context_.hud.snapshot());
    plus_->setEntries([c = context_, choice] { return Menus::plusMenu(c, choice); }, Menus::plusTip(choice));
}

Menu ProjectHeader::actions() const {
    return Menus::projectActions(context_, project_.name);
}

void ProjectHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    event->accept();
    // The dialog runs on the next turn, outside this header's event: a change
    // that lands while it is up may retire the header.
    QTimer::singleShot(0, [c = context_, name = project_.name] { Menus::renameProject(c, name); });
}

void ProjectHeader::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    MenuBuilder::popUp(actions(), event->globalPos(), this);
}

}  // namespace brindlecove
