#include "Screens/MenuBuilder.h"

#include <QAction>
#include <QMenu>
#include <QString>

namespace brindlecove::MenuBuilder {

void fill(QMenu& menu, const Menu& items) {
    for (const MenuItem& item : items) {
        const QString title = QString::fromStdString(item.title);
        switch (item.kind) {
            case MenuItem::Kind::separator:
                menu.addSeparator();
                break;
            case MenuItem::Kind::submenu: {
                QMenu* sub = menu.addMenu(title);
                sub->setEnabled(item.enabled);
                fill(*sub, item.items);
                break;
            }
            case MenuItem::Kind::action: {
                QAction* action = menu.addAction(title);
                action->setEnabled(item.enabled);
                if (item.checked) {
                    action->setCheckable(true);
                    action->setChecked(true);
                }
                // QMenu hides itself before it emits `triggered`.
                QObject::connect(action, &QAction::triggered, action, [choose = item.choose] {
                    if (choose) choose();
                });
                break;
            }
        }
    }
}

void popUp(const Menu& items, const QPoint& at) {
    QMenu menu;
    fill(menu, items);
    menu.exec(at);
}

}  // namespace brindlecove::MenuBuilder
