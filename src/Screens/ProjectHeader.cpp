#include "Screens/ProjectHeader.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "Screens/MenuBuilder.h"
#include "Screens/NewSessionPlus.h"
#include "Screens/ViewStyle.h"

namespace brindlecove {

ProjectHeader::ProjectHeader(const MenuContext& context, ProjectRecord project, double k, QWidget* parent)
    : QWidget(parent), context_(context), project_(std::move(project)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 0);
    row->setSpacing(6);
    name_ = new ViewStyle::ShrinkingLabel(QString::fromStdString(project_.name), this);
    QFont font = name_->font();
    font.setPointSizeF(13 * k);
    font.setBold(true);
    name_->setFont(font);
    row->addWidget(name_);
    row->addSpacing(4);
    row->addStretch(1);
    const PlusChoice choice = Menus::plusFor(project_, context_.hud.snapshot());
    plus_ = new NewSessionPlus([c = context_, choice] { return Menus::plusMenu(c, choice); },
                               Menus::plusTip(choice), k, this);
    row->addWidget(plus_, 0, Qt::AlignVCenter);
}

Menu ProjectHeader::actions() const {
    return Menus::projectActions(context_, project_.name);
}

void ProjectHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    event->accept();
    Menus::renameProject(context_, project_.name);
}

void ProjectHeader::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    MenuBuilder::popUp(actions(), event->globalPos());
}

}  // namespace brindlecove
