#include "Screens/HUDContent.h"
#include "Screens/SessionRow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "Core/WindowTriggers.h"
#include "Screens/Header.h"
#include "Screens/ListRow.h"
#include "Screens/PlaceList.h"
#include "Screens/RowTicks.h"
#include "Screens/RowWidget.h"
#include "Screens/ViewLife.h"
#include "Screens/ViewStyle.h"
#include "Screens/Label.h"
#include "ScreensModel/ContentRules.h"
#include "ScreensModel/RowText.h"
#include "WindowFeature/PanelGeometry.h"

namespace brindlecove {

namespace {
Rect rectIn(const QWidget* w, const QWidget* window) {
    const QPoint at = w->mapTo(window, QPoint(0, 0));
    return Rect{static_cast<double>(at.x()), static_cast<double>(at.y()), static_cast<double>(w->width()),
                static_cast<double>(w->height())};
}
}  // namespace

HUDContent::HUDContent(HUDEnvironment& env, QWidget* parent) : QWidget(parent), env_(env) {
    setObjectName("hudContent");
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(static_cast<int>(PanelGeometry::gripOutside), 0, 0, 0);
    outer->setSpacing(0);
    content_ = new QWidget(this);
    stack_ = new QVBoxLayout(content_);
    const int pad = static_cast<int>(PanelGeometry::outerPadding);
    stack_->setContentsMargins(pad, pad, pad, pad);
    stack_->setSpacing(static_cast<int>(PanelGeometry::listSpacing));
    stack_->setSizeConstraint(QLayout::SetMinAndMaxSize);
    header_ = new Header(env, content_);
    stack_->addWidget(header_);
    scroll_ = new QScrollArea(content_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    body_ = new QWidget;
    body_->setObjectName("listBody");
    auto* bodyStack = new QVBoxLayout(body_);
    bodyStack->setContentsMargins(0, 0, 0, 0);
    bodyStack->setSpacing(0);
    hintView_ = ViewStyle::label("", TextScale::body(env.k()), QFont::Normal, true, body_);
    hintView_->setObjectName("emptyHint");
    hintView_->setContentsMargins(8, 8, 8, 8);
    hintView_->setWordWrap(true);  // a long hint wraps rather than widening the panel
    hintView_->hide();
    bodyStack->addWidget(hintView_);
    bodyStack->addStretch(1);
    scroll_->setWidget(body_);
    stack_->addWidget(scroll_);
    outer->addWidget(content_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { reportFrames(); });
    // The layout places rows after they were reported, and a panel shown again reports
    // nothing by itself: the frames follow what the widgets do.
    for (QWidget* w : {static_cast<QWidget*>(this), content_, static_cast<QWidget*>(scroll_), scroll_->viewport(), body_})
        w->installEventFilter(this);

    if (env.hooks.widthGrip) {
        grip_ = env.hooks.widthGrip(
            this, [this] { return gripWidth(); }, [this](double w) { gripDrag(w); },
            [this](double w) { gripEnd(w); });
    }
    if (env.hooks.edgeGrip) edgeGrip_ = env.hooks.edgeGrip(this);
    for (Signal<>* s : {&env.hud.willChange, &env.window.willChange, &env.nav.willChange, &env.drag.willChange}) {
        subscriptions_.push_back(s->subscribe([this] { schedule(); }));
    }
    refresh();
}

HUDContent::~HUDContent() = default;

void HUDContent::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    QPointer<HUDContent> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->scheduled_) self->refresh();
    });
}

void HUDContent::runChangeHandlers() {
    const Snapshot& snapshot = env_.hud.snapshot();
    const PlaceID tab = env_.nav.tab().place;
    const bool stub = env_.window.stub();
    if (!appeared_ || tab != lastTab_) {
        env_.window.show(tab.rawValue);
        ContentRules::acknowledge(snapshot, env_.nav, env_.window);
    } else if (!snapshot.sharesAll(lastSnapshot_) || stub != lastStub_) {
        ContentRules::acknowledge(snapshot, env_.nav, env_.window);
    }
    appeared_ = true;
    lastTab_ = tab;
    lastSnapshot_ = snapshot;
    lastStub_ = stub;
}

void HUDContent::refresh() {
    runChangeHandlers();
    scheduled_ = false;
    const double k = env_.k();
    header_->refresh();

    list_ = nullptr;
    hint_ = nullptr;
    const bool showsList = env_.window.mode().showsList();
    scroll_->setVisible(showsList);
    const Snapshot& snapshot = env_.hud.snapshot();
    const PlaceInfo* place = showsList ? ContentRules::shownPlace(snapshot, env_.nav.tab()) : nullptr;
    // The list and the hint are made once and updated in place from now on.
    if (place && ContentRules::showsList(snapshot, *place)) {
        if (!listView_) {
            listView_ = new PlaceList(*place, env_, body_);
            listView_->setObjectName("list");
            static_cast<QVBoxLayout*>(body_->layout())->insertWidget(0, listView_);
            connect(listView_, &PlaceList::heightChanged, this, [this] { remeasure(); });
            connect(listView_, &PlaceList::placed, this, [this] { reportFramesSoon(); });
        } else {
            listView_->refresh(*place);
        }
        listView_->setObjectName(QString::fromStdString("list-" + place->id.rawValue));
        listView_->show();
        list_ = listView_;
    } else if (listView_ && place) {
        // A place with nothing to list shows its hint; the rows of the last one go.
        listView_->clear();
        listView_->hide();
    }
    if (place && !list_) {
        ViewStyle::setLine(hintView_, place->emptyHint);
        hintView_->setFont(ViewStyle::font(TextScale::body(k)));
        hintView_->show();
        hint_ = hintView_;
    } else {
        hintView_->hide();
    }
    remeasure();
    // The rounded background follows the content's frame; a refresh that left the frame where
    // it was repaints only what changed inside it.
    if (content_->geometry() != background_) {
        background_ = content_->geometry();
        update();
    }
}

void HUDContent::remeasure() {
    if (remeasuring_) return;
    remeasuring_ = true;
    listFixed_.reset();
    natural_ = 0;
    QWidget* body = list_ ? static_cast<QWidget*>(list_) : static_cast<QWidget*>(hint_);
    if (body) {
        const int room = static_cast<int>(std::lround(env_.window.width() - 2 * PanelGeometry::outerPadding));
        natural_ = body->hasHeightForWidth() ? body->heightForWidth(room) : body->sizeHint().height();
        listFixed_ = env_.window.sizing().listHeight(natural_, header_->sizeHint().height());
        const Qt::ScrollBarPolicy policy = listFixed_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        // Setting the policy lays the scroll area out and repaints its bar, even when it is the same.
        if (scroll_->verticalScrollBarPolicy() != policy) scroll_->setVerticalScrollBarPolicy(policy);
        scroll_->setFixedHeight(static_cast<int>(std::lround(listFixed_.value_or(natural_))));
        body_->setMinimumHeight(static_cast<int>(std::lround(natural_)));
    } else {
        scroll_->setFixedHeight(0);
    }

    const int width = static_cast<int>(std::lround(env_.window.width()));
    content_->setFixedWidth(width);
    setFixedWidth(width + static_cast<int>(PanelGeometry::gripOutside));
    if (layout()) layout()->activate();
    adjustSize();
    updateGeometry();  // the window hosting the content follows its new size
    // The grips lie over the content. Raising one that is not the topmost child restacks and
    // repaints it, so each is raised only while the content lies above it.
    const auto overContent = [this](QWidget* grip) {
        const QObjectList& stacked = children();
        if (stacked.indexOf(grip) < stacked.indexOf(content_)) grip->raise();
    };
    if (grip_) {
        grip_->setGeometry(0, 0, static_cast<int>(PanelGeometry::gripOutside + PanelGeometry::gripInside),
                           height());
        overContent(grip_);
    }
    if (edgeGrip_) {
        // Over the content's right padding, clear of the header's buttons and the scroll bar.
        const int inside = static_cast<int>(PanelGeometry::gripInside);
        edgeGrip_->setGeometry(QWidget::width() - inside, 0, inside, height());
        overContent(edgeGrip_);
    }
    header_->placeBadges();
    reportFrames();
    remeasuring_ = false;
}

bool HUDContent::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: reportFramesSoon(); break;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void HUDContent::reportFramesSoon() {
    if (framesDue_) return;
    framesDue_ = true;
    QPointer<HUDContent> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->framesDue_) self->reportFrames();
    });
}

void HUDContent::reportFrames() {
    framesDue_ = false;
    QWidget* window = this->window();
    std::optional<Rect> viewport;
    if (list_ && scroll_->isVisible()) ListViewport::reduce(viewport, rectIn(scroll_->viewport(), window));
    // The window model keeps the rows whose middle lies in the viewport; a row outside
    // both the viewport it knows and the new one is kept by neither and left out here.
    const std::optional<Rect> was = env_.window.viewport();
    const auto within = [](const std::optional<Rect>& v, double m) { return v && v->minY() <= m && m <= v->maxY(); };
    const auto kept = [&](const Rect& frame) {
        if (!viewport && !was) return true;
        return within(viewport, frame.midY()) || within(was, frame.midY());
    };
    const auto onScreen = [&](const Rect& frame) {
        return !viewport || (frame.maxY() > viewport->minY() && frame.minY() < viewport->maxY());
    };
    RowFrames::Map frames;
    if (list_) {
        // Only the dragged row's copy in the section it lands in shares an id with another
        // row; with it the taller frame of the two must be chosen before the viewport's cut.
        bool visiting = false;
        list_->eachRow([&](RowWidget*, const ListRow* entry) {
            visiting = visiting || (entry && entry->look() == RowPlacement::Look::visiting);
        });
        RowFrames::Map all;
        const QPoint listAt = list_->mapTo(window, QPoint(0, 0));
        std::size_t at = 0;
        bool same = true;  // the rows of the last report, in the same order
        list_->eachRow([&](RowWidget* row, const ListRow* entry) {
            same = same && at < reported_.size() && reported_[at] == row;
            if (!same) {
                if (at < reported_.size()) {
                    reported_.resize(at);
                }
                reported_.push_back(row);
                // Watched from the row up to the list's body, once: a section above that grows
                // moves the rows below it without moving them inside their own container (the
                // chunks the list moves later tell it by `placed`).
                if (watched_.insert(row).second) {
                    for (QWidget* w = row; w && w != body_; w = w->parentWidget()) {
                        if (w != row && !watched_.insert(w).second) continue;
                        w->installEventFilter(this);
                        connect(w, &QObject::destroyed, this, [this, w] {
                            watched_.erase(w);
                            reported_.clear();  // another row may come to live at its address
                        });
                    }
                }
            }
            ++at;
            if (entry && entry->lifted()) return;  // dragged away to another section
            const QPoint inList = row->mapTo(list_, QPoint(0, 0)) + listAt;
            const Rect frame{double(inList.x()), double(inList.y()), double(row->width()), double(row->height())};
            if (onScreen(frame)) {
                // A row that came due out of view shows its time for now.
                if (auto* live = qobject_cast<SessionRow*>(row)) RowTicks::shared().seen(live);
            }
            if (visiting) {
                RowFrames::reduce(all, {{row->id(), frame}});
            } else if (kept(frame)) {
                frames.emplace(row->id(), frame);
            }
        });
        reported_.resize(at);
        if (visiting) {
            std::erase_if(all, [&](const auto& e) { return !kept(e.second); });
            frames = std::move(all);
        }
    }
    env_.window.report(frames);
    env_.window.report(viewport);
}

void HUDContent::fillPanelMenu(QMenu& menu) {
    using K = ContentRules::PanelMenuEntry::Kind;
    for (const auto& entry : ContentRules::panelMenu(env_.hud.snapshot(), env_.nav, env_.window)) {
        const QString title = QString::fromStdString(entry.title);
        switch (entry.kind) {
            case K::placeItems:
                if (env_.hooks.placeItems) env_.hooks.placeItems(menu, *entry.place);
                break;
            case K::separator: menu.addSeparator(); break;
            case K::sessionLog:
                menu.addAction(title, this, [this] { env_.hud.deliver(OpenSessionLog{}); });
                break;
            case K::resetSize: menu.addAction(title, this, [this] { env_.window.resetSize(); }); break;
            case K::hide:
                if (env_.hooks.canHide && !env_.hooks.canHide()) {
                    // No tray: the status menu is reached from here instead.
                    if (env_.hooks.statusItems) env_.hooks.statusItems(*menu.addMenu(QStringLiteral("Brindlecove")));
                    break;
                }
                menu.addAction(title, this, [this] { env_.window.setHidden(true); });
                break;
            case K::quit:
                menu.addAction(title, this, [this] {
                    if (env_.hooks.quit) {
                        env_.hooks.quit();
                    } else {
                        QApplication::quit();
                    }
                });
                break;
        }
    }
}

void HUDContent::contextMenuEvent(QContextMenuEvent* event) {
    ViewLife::popUp(this, [this](QMenu& menu) { fillPanelMenu(menu); }, event->globalPos());
}

QSize HUDContent::sizeHint() const {
    // The width is the window model's, whatever the rows would like.
    return QWidget::sizeHint().expandedTo(minimumSize()).boundedTo(maximumSize());
}

double HUDContent::gripWidth() const { return env_.window.width(); }
void HUDContent::gripDrag(double width) { env_.window.resizing(ContentRules::gripDragged(width)); }
void HUDContent::gripEnd(double width) { env_.window.resized(width); }

void HUDContent::paintEvent(QPaintEvent*) {
    // The rounded, translucent background of the content; the grip strip stays clear.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(content_->geometry()), 10, 10);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.92f);
    p.fillPath(shape, fill);
}

}  // namespace brindlecove
