/*
 * Builds a line of tabs, a "More" button and three fixed buttons, and redraws it from the models.
 * refresh() updates the buttons first, then either shows a hint and stops there, or takes a layout
 * from HeaderRules, refills the tab row and places the badges. Clicks on tabs and buttons act on
 * the window and navigation models. Badges lie outside the layouts, so they are put in place by
 * hand whenever something they depend on moves.
 */
#include "Screens/Header.h"
#include "Screens/AlertBadge.h"
#include "Screens/TabLabel.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <algorithm>
#include <cmath>

#include "Screens/MenuBuilder.h"
#include "Screens/ViewLife.h"
#include "Screens/ViewStyle.h"
#include "Screens/Label.h"
#include "Screens/ShrinkingLabel.h"
#include "WindowFeature/PanelGeometry.h"

namespace brindlecove {

namespace {
using ViewStyle::whole;
using ViewStyle::wholeUp;

// A borderless button drawing its text in the secondary style, its colour
// looked up when drawn: the header's buttons and the "More" title.
class PlainButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    // Only the text counts, not the style's button margins: a text 30 wide in a font 16 high asks
    // for 34 by 20.
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(text()) + 4, m.height() + 4};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        p.setPen(ViewStyle::tone(this, ViewStyle::kSecondary));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};
}  // namespace

// ---- Header

Header::Header(HUDEnvironment& env, QWidget* parent) : QWidget(parent), env_(env) {
    setObjectName("header");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    // The tabs and the hint share one place: a stack as tall and as wide (at
    // least) as the tabs whichever shows, so a hint never moves the buttons;
    // it fills the room up to them and is cut there.
    auto* lead = new QWidget(this);
    lead->setObjectName("lead");
    // Never wider than the room left of the buttons: tabs too wide for it
    // (the selected tab and "More" at a large text scale in a narrow panel)
    // are clipped there rather than pushing the buttons past the edge.
    lead->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lead_ = new QStackedLayout(lead);
    lead_->setContentsMargins(0, 0, 0, 0);
    auto* tabsBox = new QWidget(lead);
    tabsRow_ = new QHBoxLayout(tabsBox);
    tabsRow_->setContentsMargins(0, 0, 0, 0);
    tabsRow_->setSpacing(6);
    lead_->addWidget(tabsBox);
    hint_ = ViewStyle::shrinkingLabel("", 13, QFont::DemiBold, true, lead);
    hint_->setObjectName("hint");
    // A stacked layout takes the size of its largest page but counts a page with an ignored
    // horizontal policy as zero wide, so a long hint adds nothing to the width.
    hint_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lead_->addWidget(hint_);
    lead_->setCurrentWidget(tabsBox);
    row->addWidget(lead, 1);
    row->addSpacing(4);  // at least the minimum gap before the buttons
    eye_ = button("eye");
    hide_ = button("hide");
    stub_ = button("stub");
    row->addWidget(eye_);
    row->addWidget(hide_);
    row->addWidget(stub_);

    more_ = new PlainButton(tabsBox);
    more_->setObjectName("more");
    more_->setText(HeaderHints::more);
    more_->setAutoRaise(true);
    more_->setFocusPolicy(Qt::NoFocus);
    // Hovering "More" shows no hint; the filter is here so that its badge follows when the layout
    // moves or resizes it.
    more_->installEventFilter(this);
    more_->hide();
    connect(more_, &QToolButton::pressed, this, [this] { openMore(); });
    moreBadge_ = new AlertBadge(overlay());

    connect(eye_, &QToolButton::clicked, this, [this] {
        const bool option = env_.hooks.optionHeld ? env_.hooks.optionHeld()
                                                  : (QGuiApplication::keyboardModifiers() & Qt::AltModifier);
        eyeClicked(option, env_.window);
    });
    eye_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(eye_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ViewLife::popUp(eye_, [this](QMenu& m) { fillEyeMenu(m); }, eye_->mapToGlobal(at));
    });
    connect(hide_, &QToolButton::clicked, this, [this] { env_.window.setHidden(true); });
    connect(stub_, &QToolButton::clicked, this, [this] { env_.window.toggleStub(); });
    if (env_.hooks.movesPanel) env_.hooks.movesPanel(this);
    // Comes last because it uses the buttons, "More" and its badge, which must all exist by then.
    refresh();
}

// Qt clips a child to its parent's rectangle, so badges hang from the header's parent, where they
// may reach past the header's edge. A header without a parent holds them itself.
QWidget* Header::overlay() { return parentWidget() ? parentWidget() : this; }

QToolButton* Header::button(const char* key) {
    auto* b = new PlainButton(this);
    b->setObjectName(key);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->installEventFilter(this);
    return b;
}

void Header::fillEyeMenu(QMenu& menu) {
    HUDWindow* window = &env_.window;
    // The action captures the window model instead of the header, so choosing it does not depend
    // on the header still being there.
    menu.addAction(MenuBuilder::title(HeaderHints::skittishTitle(env_.hooks.hotKeys)), [window] { window->setSkittish(true); });
}

void Header::setHovered(std::optional<std::string> hint) {
    if (hint == hovered_) return;
    hovered_ = std::move(hint);
    refresh();
}

// Watches the three buttons, "More" and the tabs. It only observes: the base class's answer lets
// the watched widget handle its event as usual.
bool Header::eventFilter(QObject* watched, QEvent* event) {
    auto* b = qobject_cast<QToolButton*>(watched);
    if (b && b != more_ && event->type() == QEvent::Enter) {
        // Set before setHovered(), and cleared before it on leaving, because the redraw makes
        // showHint() read the hint again from under_; in the other order the old hint would come
        // back.
        under_ = b;
        setHovered(b->toolTip().toStdString());
    } else if (b && b != more_ && event->type() == QEvent::Leave && under_ == b) {
        // Only the button the pointer rests on takes its hint away: leaving
        // one button after entering the next keeps the next one's.
        under_ = nullptr;
        setHovered(std::nullopt);
    }
    if (watched == eye_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                            event->type() == QEvent::Show)) {
        reportEyeFrame();
    }
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) placeBadges();
    return QWidget::eventFilter(watched, event);
}

void Header::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    // The badges are usually the parent's children, so they do not move along with the header.
    placeBadges();
}

void Header::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeBadges();
}

void Header::reportEyeFrame() {
    // The frame is in the coordinates of the top-level window: an eye at (200, 4) in a header at
    // (6, 0) is reported at (206, 4).
    const QPoint at = eye_->mapTo(window(), QPoint(0, 0));
    env_.window.setEyeFrame(Rect{static_cast<double>(at.x()), static_cast<double>(at.y()),
                                 static_cast<double>(eye_->width()), static_cast<double>(eye_->height())});
}

void Header::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) env_.window.toggleStub();
}

QLabel* Header::badgeOf(const TabLabel* tab) const {
    if (!tab) return nullptr;
    AlertBadge* badge = badges_.find(tab->model().place.id);
    // A hidden badge counts as none: while a hint shows, badges are kept but hidden.
    return badge && !badge->isHidden() ? badge : nullptr;
}

QMenu* Header::openMore() {
    // The menu opens on the press, and its popup can take the release, which would leave the
    // button held down.
    more_->setDown(false);
    if (hidden_.empty()) return nullptr;
    HeaderRules rules(env_.hud.snapshot(), env_.nav, env_.window, env_.k(), env_.textMeasure());
    Navigation* nav = &env_.nav;
    HUDWindow* window = &env_.window;
    // Labels and places are copied when the menu opens, so a redraw that replaces hidden_
    // meanwhile does not disturb its items.
    std::vector<std::pair<std::string, PlaceInfo>> items;
    for (const auto& place : hidden_) items.emplace_back(rules.label(place), place);
    return ViewLife::popUp(
        more_,
        [items, nav, window](QMenu& m) {
            for (const auto& [label, place] : items) {
                m.addAction(MenuBuilder::title(label), [nav, window, place = place] { selectTab(place, *nav, *window); });
            }
        },
        more_->mapToGlobal(QPoint(0, more_->height())));
}

void Header::placeBadges() {
    for (const auto& [place, badge] : badges_.held()) {
        if (!badge || badge->isHidden()) continue;
        // A badge whose place has no tab is left where it is.
        if (TabLabel* tab = byPlace_.find(place)) badge->placeOver(tab, k_);
    }
    if (!moreBadge_->isHidden()) moreBadge_->placeOver(more_, k_);
}

void Header::refresh() {
    k_ = env_.k();
    // Must precede showHint(), which reads the hint from the tooltips set here.
    refreshButtons();
    // While a hint shows, the tabs are not updated; they catch up in the redraw that setHovered()
    // makes when the hint goes.
    if (showHint()) return;
    HeaderRules rules(env_.hud.snapshot(), env_.nav, env_.window, k_, env_.textMeasure());
    const HeaderRules::Layout layout = rules.layout();
    while (QLayoutItem* item = tabsRow_->takeAt(0)) delete item;  // the widgets stay
    // The row is empty at this point and is refilled in order: tabs, "More", then a stretch that
    // keeps them to the left.
    refreshTabs(rules, layout);
    refreshMore(layout);
    tabsRow_->addStretch(1);
    // Layouts otherwise run later, from the event loop. They are run now because placeBadges()
    // needs the tabs' new positions.
    tabsRow_->activate();
    // The qualified name is needed because the local variable layout hides the method.
    if (QLayout* l = QWidget::layout()) l->activate();
    placeBadges();
}

void Header::refreshButtons() {
    const double k = k_;
    auto setIcon = [this, k](QToolButton* b, const std::string& symbol, const std::string& tip) {
        b->setText(ViewStyle::symbol(symbol));
        b->setProperty("symbol", QString::fromStdString(symbol));
        b->setToolTip(QString::fromStdString(tip));
        if (env_.hooks.tooltip) env_.hooks.tooltip(b, tip);
        // Font and square grow together: at a scale of 1.5 the symbol has size 18 in a button of
        // 30 by 30.
        b->setFont(ViewStyle::font(12 * k, QFont::Bold));
        b->setFixedSize(whole(20 * k), whole(20 * k));
    };
    const auto mode = env_.window.mode();
    const HotKeyHints* keys = env_.hooks.hotKeys;
    setIcon(eye_, HeaderHints::eyeSymbol(env_.window.skittish()), HeaderHints::eyeTip(keys));
    setIcon(hide_, HeaderHints::hideSymbol, HeaderHints::hideTip(keys));
    setIcon(stub_, std::string(mode.toggleIcon()), HeaderHints::stub(mode, keys));
    hide_->setVisible(!env_.hooks.canHide || env_.hooks.canHide());
}

bool Header::showHint() {
    // The hint follows the button under the pointer: gone with it, or its new tooltip.
    if (under_ && under_->isHidden()) {
        under_ = nullptr;
        hovered_.reset();
    }
    // With no button under the pointer, a hint passed straight to setHovered() stays as it was
    // given.
    if (under_) hovered_ = under_->toolTip().toStdString();

    lead_->setCurrentWidget(hovered_ ? static_cast<QWidget*>(hint_) : tabsRow_->parentWidget());
    if (!hovered_) return false;
    hint_->setFont(ViewStyle::font(TextScale::body(k_), QFont::DemiBold));
    ViewStyle::setLine(hint_, *hovered_);
    // Badges are not part of the stack's pages, so switching to the hint would leave them floating
    // over it.
    for (const auto& [place, badge] : badges_.held())
        if (badge) badge->hide();
    moreBadge_->hide();
    return true;
}

void Header::refreshTabs(const HeaderRules& rules, const HeaderRules::Layout& layout) {
    // The tabs by place: kept, updated, moved, and retired when their place goes.
    const double k = k_;
    // Each take() between begin() and finish() keeps or makes the widget of one place, and
    // finish() retires those not taken. If A and B were shown and the layout now has B and C, B is
    // updated, C is made and A goes.
    byPlace_.begin();
    badges_.begin();
    tabs_.clear();
    for (const auto& model : layout.shown) {
        const PlaceInfo place = model.place;
        const double width = rules.tabWidth(place, model.on);
        bool made = false;
        TabLabel* tab = byPlace_.take(place.id, [&] {
            made = true;
            auto* fresh = new TabLabel(model, k, width, env_.textMeasure(), tabsRow_->parentWidget());
            if (env_.hooks.movesPanel) env_.hooks.movesPanel(fresh);
            fresh->installEventFilter(this);
            return fresh;
        });
        // A fresh tab already got the model, scale and width in its constructor.
        if (!made) tab->setModel(model, k, width);
        Navigation* nav = &env_.nav;
        HUDWindow* window = &env_.window;
        // Set again on each redraw, for kept tabs too, because the closure holds a copy of the
        // place and the record may have changed under the same id.
        tab->clicked = [nav, window, place] { selectTab(place, *nav, *window); };
        if (env_.hooks.placeItems) {
            HUDEnvironment* env = &env_;
            tab->menu = [env, place](QMenu& m) { env->hooks.placeItems(m, place); };
        }
        tabsRow_->addWidget(tab);
        tab->show();
        tabs_.push_back(tab);
        // A place without alerts takes no badge, so finish() retires the one it had before.
        if (model.alert >= 1) {
            AlertBadge* badge = badges_.take(place.id, [this] { return new AlertBadge(overlay()); });
            badge->setCount(model.alert, k);
            badge->show();
        }
    }
    byPlace_.finish();
    badges_.finish();
}

void Header::refreshMore(const HeaderRules::Layout& layout) {
    // Stored before the early return, so that openMore() finds an empty list and opens nothing
    // once every tab fits.
    hidden_ = layout.hidden;
    if (hidden_.empty()) {
        more_->hide();
        moreBadge_->hide();
        return;
    }
    more_->setFont(ViewStyle::font(TextScale::body(k_)));
    // As wide as the fitting counts it.
    more_->setFixedWidth(wholeUp(TabFit::moreWidth(k_, env_.textMeasure())));
    // refresh() took "More" out of the row along with the tabs, so it is added again on each
    // redraw, after the last tab.
    tabsRow_->addWidget(more_);
    more_->show();
    if (layout.moreAlert >= 1) {
        moreBadge_->setCount(layout.moreAlert, k_);
        moreBadge_->show();
    } else {
        moreBadge_->hide();
    }
}

}  // namespace brindlecove
