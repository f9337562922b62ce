#include "Screens/Header.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "Screens/SessionRow.h"
#include "Screens/ViewStyle.h"

namespace brindlecove {

namespace {

QLabel* alertBadge(int count, double k, QWidget* parent) {
    auto* b = new QLabel(QString::number(count), parent);
    b->setObjectName("alertBadge");
    b->setFont(ViewStyle::font(9.5 * k, QFont::Bold));
    b->setAlignment(Qt::AlignCenter);
    b->setMinimumSize(static_cast<int>(14 * k), static_cast<int>(14 * k));
    b->setContentsMargins(static_cast<int>(3.5 * k), 0, static_cast<int>(3.5 * k), 0);
    b->setAttribute(Qt::WA_TransparentForMouseEvents);
    b->setStyleSheet(QString("color: white; background: rgb(255,59,48); border-radius: %1px;").arg(7 * k));
    b->adjustSize();
    return b;
}

// Over the top-right corner, moved 7k right and 6k up.
void placeBadge(QLabel* badge, const QWidget* host, double k) {
    badge->move(host->width() - badge->width() / 2 + static_cast<int>(7 * k) - badge->width() / 2,
                -static_cast<int>(6 * k) + 0);
    badge->raise();
}

}  // namespace

TabLabel::TabLabel(const TabModel& tab, double k, QWidget* parent) : QWidget(parent), tab_(tab), k_(k) {
    setObjectName(QString::fromStdString("tab-" + tab.place.id.rawValue));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(static_cast<int>(6 * k), static_cast<int>(2 * k), static_cast<int>(6 * k),
                            static_cast<int>(2 * k));
    row->setSpacing(static_cast<int>((tab.summary.empty() ? 3 : 8) * k));
    auto* title = ViewStyle::label(tab.title, 13 * k, tab.on ? QFont::DemiBold : QFont::Normal, false, this);
    title->setObjectName("title");
    if (!tab.on) {
        QPalette p = title->palette();
        QColor c = p.color(QPalette::WindowText);
        c.setAlphaF(0.85f);
        p.setColor(QPalette::WindowText, c);
        title->setPalette(p);
    }
    row->addWidget(title);
    if (!tab.summary.empty()) {
        for (const auto& entry : tab.summary) {
            auto* mark = new StatusMarkView(TabStatus::markState(entry.kind),
                                            entry.kind == TabStatus::Kind::unread, k, this);
            row->addWidget(mark);
            auto* n = ViewStyle::label(std::to_string(entry.count), 12 * k, QFont::Medium, true, this);
            n->setObjectName("summaryCount");
            row->addWidget(n);
        }
    } else if (tab.count >= 1) {
        auto* n = ViewStyle::label(std::to_string(tab.count), 12 * k, QFont::Medium, true, this);
        n->setObjectName("count");
        row->addWidget(n, 0, Qt::AlignBaseline);
    }
    if (tab.alert >= 1) badge_ = alertBadge(tab.alert, k, this);
}

QString TabLabel::badge() const { return badge_ ? badge_->text() : QString(); }

void TabLabel::paintEvent(QPaintEvent*) {
    if (badge_) placeBadge(badge_, this, k_);
    if (!tab_.on) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = palette().color(QPalette::WindowText);
    c.setAlphaF(0.14f);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

void TabLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && clicked) clicked();
}

void TabLabel::contextMenuEvent(QContextMenuEvent* e) {
    if (!menu) return;
    QMenu m(this);
    menu(m);
    if (!m.isEmpty()) m.exec(e->globalPos());
}

Header::Header(HUDEnvironment& env, QWidget* parent) : QWidget(parent), env_(env) {
    setObjectName("header");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    auto* tabsBox = new QWidget(this);
    tabsRow_ = new QHBoxLayout(tabsBox);
    tabsRow_->setContentsMargins(0, 0, 0, 0);
    tabsRow_->setSpacing(6);
    row->addWidget(tabsBox);
    hint_ = ViewStyle::label("", 13, QFont::DemiBold, true, this);
    hint_->hide();
    row->addWidget(hint_);
    row->addStretch(1);
    row->addSpacing(0);
    eye_ = button("eye");
    hide_ = button("hide");
    stub_ = button("stub");
    row->addWidget(eye_);
    row->addWidget(hide_);
    row->addWidget(stub_);

    connect(eye_, &QToolButton::clicked, this, [this] {
        const bool option = env_.hooks.optionHeld ? env_.hooks.optionHeld()
                                                  : (QGuiApplication::keyboardModifiers() & Qt::AltModifier);
        eyeClicked(option, env_.window);
    });
    eye_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(eye_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu m(this);
        fillEyeMenu(m);
        m.exec(eye_->mapToGlobal(at));
    });
    connect(hide_, &QToolButton::clicked, this, [this] { env_.window.setHidden(true); });
    connect(stub_, &QToolButton::clicked, this, [this] { env_.window.toggleStub(); });
    if (env_.hooks.movesPanel) env_.hooks.movesPanel(this);
    refresh();
}

QToolButton* Header::button(const char* key) {
    auto* b = new QToolButton(this);
    b->setObjectName(key);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->installEventFilter(this);
    return b;
}

void Header::fillEyeMenu(QMenu& menu) {
    menu.addAction(HeaderHints::skittishItem, this, [this] { env_.window.setSkittish(true); });
}

void Header::setHovered(std::optional<std::string> hint) {
    hovered_ = std::move(hint);
    refresh();
}

bool Header::eventFilter(QObject* watched, QEvent* event) {
    auto* b = qobject_cast<QToolButton*>(watched);
    if (b && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        setHovered(event->type() == QEvent::Enter ? std::optional(b->toolTip().toStdString()) : std::nullopt);
    }
    if (watched == eye_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                            event->type() == QEvent::Show)) {
        reportEyeFrame();
    }
    return QWidget::eventFilter(watched, event);
}

void Header::reportEyeFrame() {
    const QPoint at = eye_->mapTo(window(), QPoint(0, 0));
    env_.window.setEyeFrame(Rect{static_cast<double>(at.x()), static_cast<double>(at.y()),
                                 static_cast<double>(eye_->width()), static_cast<double>(eye_->height())});
}

void Header::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) env_.window.toggleStub();
}

void Header::refresh() {
    const double k = env_.k();
    const Snapshot& snapshot = env_.hud.snapshot();
    HeaderRules rules(snapshot, env_.nav, env_.window, k, env_.textMeasure());

    const auto mode = env_.window.mode();
    auto setIcon = [this, k](QToolButton* b, const std::string& symbol, const std::string& tip) {
        b->setText(ViewStyle::symbol(symbol));
        b->setProperty("symbol", QString::fromStdString(symbol));
        b->setToolTip(QString::fromStdString(tip));
        if (env_.hooks.tooltip) env_.hooks.tooltip(b, tip);
        b->setFont(ViewStyle::font(12 * k, QFont::Bold));
        b->setFixedSize(static_cast<int>(20 * k), static_cast<int>(20 * k));
    };
    setIcon(eye_, HeaderHints::eyeSymbol(env_.window.skittish()), HeaderHints::eye);
    setIcon(hide_, HeaderHints::hideSymbol, HeaderHints::hide);
    setIcon(stub_, std::string(mode.toggleIcon()), HeaderHints::stub(mode));

    while (auto* item = tabsRow_->takeAt(0)) {
        if (auto* w = item->widget()) w->deleteLater();
        delete item;
    }
    tabs_.clear();
    more_ = nullptr;
    moreBadge_ = nullptr;

    hint_->setVisible(hovered_.has_value());
    tabsRow_->parentWidget()->setVisible(!hovered_);
    if (hovered_) {
        hint_->setFont(ViewStyle::font(13 * k, QFont::DemiBold));
        hint_->setText(QString::fromStdString(*hovered_));
        return;
    }

    const auto layout = rules.layout();
    for (const auto& model : layout.shown) {
        auto* tab = new TabLabel(model, k, tabsRow_->parentWidget());
        const PlaceInfo place = model.place;
        tab->clicked = [this, place] { selectTab(place, env_.nav, env_.window); };
        if (env_.hooks.placeItems) tab->menu = [this, place](QMenu& m) { env_.hooks.placeItems(m, place); };
        if (env_.hooks.movesPanel) env_.hooks.movesPanel(tab);
        tabsRow_->addWidget(tab);
        tabs_.push_back(tab);
    }
    if (!layout.hidden.empty()) {
        more_ = new QToolButton(tabsRow_->parentWidget());
        more_->setObjectName("more");
        more_->setText(HeaderHints::more);
        more_->setFont(ViewStyle::font(13 * k));
        more_->setAutoRaise(true);
        more_->setFocusPolicy(Qt::NoFocus);
        more_->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(more_);
        for (const auto& place : layout.hidden) {
            menu->addAction(QString::fromStdString(rules.label(place)), this,
                            [this, place] { selectTab(place, env_.nav, env_.window); });
        }
        more_->setMenu(menu);
        if (layout.moreAlert >= 1) {
            moreBadge_ = alertBadge(layout.moreAlert, k, more_);
            moreBadge_->move(more_->sizeHint().width() - moreBadge_->width() / 2, 0);
        }
        tabsRow_->addWidget(more_);
    }
}

}  // namespace brindlecove
