#include "Screens/MenuBuilder.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QString>
#include <QTimer>
#include <QWidgetAction>

#include "Screens/ViewLife.h"
#include "Screens/ViewStyle.h"

namespace brindlecove::MenuBuilder {

namespace {

QString textOf(const std::string& s) { return title(s); }

// An entry with a second, smaller line: drawn by a label that lets the menu take the click.
QAction* twoLineAction(QMenu& menu, const MenuItem& item) {
    auto* action = new QWidgetAction(&menu);
    auto* label = new QLabel();
    label->setTextFormat(Qt::RichText);
    const QString mark = item.checked ? QStringLiteral("\u2713 ") : QStringLiteral("   ");
    label->setText(mark + ViewStyle::oneLine(item.title).toHtmlEscaped() +
                   "<br><small style=\"color: palette(mid)\">" + ViewStyle::oneLine(item.subtitle).toHtmlEscaped() +
                   "</small>");
    label->setContentsMargins(8, 3, 12, 3);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    action->setDefaultWidget(label);
    action->setText(textOf(item.title));
    action->setCheckable(true);
    action->setChecked(item.checked);
    menu.addAction(action);
    return action;
}

QAction* plainAction(QMenu& menu, const MenuItem& item) {
    QString text = textOf(item.title);
    if (!item.shortcut.empty()) text += "\t" + textOf(item.shortcut);
    QAction* action = menu.addAction(text);
    if (item.checked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return action;
}

}  // namespace

void fill(QMenu& menu, const Menu& items, Run run) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
            case MenuItem::Kind::separator:
                menu.addSeparator();
                break;
            case MenuItem::Kind::submenu: {
                QMenu* sub = menu.addMenu(textOf(item.title));
                sub->setEnabled(item.enabled);
                fill(*sub, item.items, run);
                break;
            }
            case MenuItem::Kind::heading:
            case MenuItem::Kind::action: {
                QAction* action = item.subtitle.empty() ? plainAction(menu, item) : twoLineAction(menu, item);
                action->setEnabled(item.enabled && item.kind == MenuItem::Kind::action);
                if (!item.choose) break;
                QObject::connect(action, &QAction::triggered, action, [choose = item.choose, run] {
                    if (run == Run::onChoice) {
                        choose();
                    } else {
                        QTimer::singleShot(0, [choose] { choose(); });
                    }
                });
                break;
            }
        }
    }
}

QMenu* popUp(const Menu& items, const QPoint& at, QWidget* owner) {
    return ViewLife::popUp(owner, [&items](QMenu& menu) { fill(menu, items, Run::nextTurn); }, at);
}

QString title(const std::string& text) { return ViewStyle::oneLine(text).replace('&', QStringLiteral("&&")); }

}  // namespace brindlecove::MenuBuilder
