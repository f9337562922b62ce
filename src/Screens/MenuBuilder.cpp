/*
 * Walks a menu description and appends a QAction or submenu for each entry, going into submenus by
 * recursion. An entry with a subtitle gets a widget that asks the menu's style to draw two item
 * lines; the others are ordinary actions. Chosen callbacks run either straight from the action's
 * signal or from a zero timer, and `popUp` uses the latter.
 */
#include "Screens/MenuBuilder.h"

#include <QAction>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QMenu>
#include <QString>
#include <QTimer>
#include <QWidgetAction>
#include <algorithm>
#include <utility>

#include "Screens/ViewLife.h"
#include "Screens/ViewStyle.h"

namespace brindlecove::MenuBuilder {

namespace {

QString textOf(const std::string& s) { return title(s); }

// An entry with a second, smaller line, drawn as the menu's own items are (so its tick, text and
// margins line up with theirs): the title as a tickable item, the second line below it at the same
// indent. The menu takes the clicks.
class TwoLineItem final : public QWidget {
public:
    TwoLineItem(QMenu& menu, QAction& action, QString first, QString second, bool checked)
        : menu_(menu), action_(action), first_(std::move(first)), second_(std::move(second)), checked_(checked) {
        // Mouse events pass through to the menu, which then tracks and triggers this entry like
        // its others.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(first_);
        setAccessibleDescription(second_);
        // The highlight depends on the menu's active action, which can change without any event
        // reaching this widget, so each hover repaints it.
        QObject::connect(&menu, &QMenu::hovered, this, [this] { update(); });
    }

    QSize sizeHint() const override {
        const QSize top = lineSize(line(first_, true, QRect()));
        const QSize bottom = lineSize(line(second_, false, QRect()));
        return {std::max(top.width(), bottom.width()), top.height() + bottom.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The title keeps its natural height and the second line takes the rest: with 22 for the
        // title in a widget 44 high, it gets the lower 22.
        const int topHeight = lineSize(line(first_, true, QRect())).height();
        const QStyleOptionMenuItem top = line(first_, true, QRect(0, 0, width(), topHeight));
        const QStyleOptionMenuItem bottom = line(second_, false, QRect(0, topHeight, width(), height() - topHeight));
        menu_.style()->drawControl(QStyle::CE_MenuItem, &top, &painter, &menu_);
        menu_.style()->drawControl(QStyle::CE_MenuItem, &bottom, &painter, &menu_);
    }

private:
    // Describes one line to the style as if it were a menu item of its own. Measuring and painting
    // both go through here, so the sizes match what is drawn.
    QStyleOptionMenuItem line(const QString& text, bool first, const QRect& rect) const {
        QStyleOptionMenuItem option;
        option.initFrom(&menu_);
        option.rect = rect;
        option.text = text;
        option.menuItemType = QStyleOptionMenuItem::Normal;
        // Set for both lines, so that the style keeps the tick column for the second one too and
        // the texts start at the same indent.
        option.menuHasCheckableItems = true;
        option.maxIconWidth = 0;
        option.checkType = first ? QStyleOptionMenuItem::NonExclusive : QStyleOptionMenuItem::NotCheckable;
        option.checked = first && checked_;
        option.state &= ~QStyle::State_Selected;
        // Both lines test the same action, so they light up together as one entry.
        if (menu_.activeAction() == &action_ && action_.isEnabled()) option.state |= QStyle::State_Selected;
        if (!action_.isEnabled()) option.state &= ~QStyle::State_Enabled;
        option.font = menu_.font();
        if (!first) {
            // A menu font of 10 points gives 8.5 here.
            option.font.setPointSizeF(option.font.pointSizeF() * 0.85);
            // The dimmed colour goes into three roles, as styles may differ in which one they take
            // for an item's text.
            option.palette.setColor(QPalette::Text, option.palette.color(QPalette::Mid));
            option.palette.setColor(QPalette::WindowText, option.palette.color(QPalette::Mid));
            option.palette.setColor(QPalette::ButtonText, option.palette.color(QPalette::Mid));
        }
        return option;
    }

    QSize lineSize(const QStyleOptionMenuItem& option) const {
        const QSize text = QFontMetrics(option.font).size(Qt::TextSingleLine, option.text);
        return menu_.style()->sizeFromContents(QStyle::CT_MenuItem, &option, text, &menu_);
    }

    QMenu& menu_;
    QAction& action_;
    QString first_, second_;
    bool checked_;
};

QAction* twoLineAction(QMenu& menu, const MenuItem& item) {
    auto* action = new QWidgetAction(&menu);
    action->setText(textOf(item.title));
    action->setCheckable(true);
    action->setChecked(item.checked);
    // The action takes ownership of the widget, and the menu owns the action, so the references
    // the widget keeps stay valid while it is in use.
    action->setDefaultWidget(new TwoLineItem(menu, *action, ViewStyle::oneLine(item.title),
                                             ViewStyle::oneLine(item.subtitle), item.checked));
    menu.addAction(action);
    return action;
}

QAction* plainAction(QMenu& menu, const MenuItem& item) {
    QString text = textOf(item.title);
    // QMenu shows what follows a tab in the shortcut column; it is text only and binds no key.
    if (!item.shortcut.empty()) text += "\t" + textOf(item.shortcut);
    QAction* action = menu.addAction(text);
    if (item.checked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return action;
}

}  // namespace

// `run` is passed down to submenus, so a nested entry's callback is timed like a top-level one.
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
                // A heading stays disabled even when its item says enabled, which is what keeps it
                // from being chosen.
                action->setEnabled(item.enabled && item.kind == MenuItem::Kind::action);
                if (!item.choose) break;
                // The callback is copied, so it does not depend on `items` living until the
                // choice. The action is the connection's context, so the connection ends with it.
                QObject::connect(action, &QAction::triggered, action, [choose = item.choose, run] {
                    if (run == Run::onChoice) {
                        choose();
                    } else {
                        // The timer has its own copy and no context object: the callback still
                        // runs if the menu and its actions are deleted before the next turn.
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

// Doubles each ampersand, which Qt draws as a single one: `Q&A` becomes `Q&&A`. Undoubled, it
// would vanish and underline the A.
QString title(const std::string& text) { return ViewStyle::oneLine(text).replace('&', QStringLiteral("&&")); }

}  // namespace brindlecove::MenuBuilder
