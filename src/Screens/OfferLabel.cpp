/*
 * Lays out a cut-to-fit description and an undo button in one row and paints a capsule behind
 * them. The constructor does the work in a fixed order: the button comes first, since its width
 * decides how much room the text has, and the text is then measured and cut once. Nothing is
 * measured again later, so another offer or scale needs a new label.
 */
#include "Screens/OfferLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <utility>

#include "Screens/ViewStyle.h"
#include "Screens/Label.h"
#include "ScreensModel/OfferRules.h"
#include "WindowFeature/PanelGeometry.h"

namespace brindlecove {

namespace {
int points(double v) { return static_cast<int>(std::lround(v)); }
}  // namespace

OfferLabel::OfferLabel(const UndoEntry& offer, double k, std::function<void()> undo, QWidget* parent)
    : QWidget(parent), offer_(offer) {
    setObjectName("offerLabel");
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(points(12 * k), points(7 * k), points(12 * k), points(7 * k));
    row->setSpacing(points(8 * k));
    // Keeps the widget at the size its text and button ask for, whatever its surroundings offer.
    row->setSizeConstraint(QLayout::SetFixedSize);

    button_ = new QToolButton(this);
    button_->setObjectName("undo");
    button_->setText(OfferRules::undoTitle);
    button_->setFont(ViewStyle::font(TextScale::body(k), QFont::DemiBold));
    button_->setAutoRaise(true);
    button_->setFocusPolicy(Qt::NoFocus);
    QPalette accent = button_->palette();
    accent.setColor(QPalette::ButtonText, accent.color(QPalette::Highlight));
    button_->setPalette(accent);
    button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The callback moves into the connection and lives as long as it does. An empty one makes the
    // click do nothing.
    connect(button_, &QToolButton::clicked, this, [undo = std::move(undo)] {
        if (undo) undo();
    });

    text_ = ViewStyle::label("", TextScale::body(k), QFont::Normal, true, this);
    text_->setObjectName("did");
    const QString did = QString::fromStdString(offer_.did);
    // The size hint is used because the button has not been laid out yet; its text and font must
    // be set before this. The room is rounded down, so 200.7 gives the text 200.
    const double room = OfferRules::textRoom(k, button_->sizeHint().width());
    text_->setText(text_->fontMetrics().elidedText(did, Qt::ElideMiddle, static_cast<int>(std::floor(room))));
    text_->setToolTip(did);

    row->addWidget(text_, 0, Qt::AlignVCenter);
    row->addWidget(button_, 0, Qt::AlignVCenter);
}

void OfferLabel::paintEvent(QPaintEvent*) {
    // A capsule of the regular material with a faint outline just inside its edge.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const double radius = bounds.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.92f);
    p.fillPath(shape, fill);
    constexpr double line = 0.5;
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.15f);
    QPainterPath inner;
    // The pen is centred on its path, so moving the path in by half the line, 0.25 on each side,
    // keeps the whole stroke inside the bounds.
    const QRectF in = bounds.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    inner.addRoundedRect(in, in.height() / 2, in.height() / 2);
    p.setPen(QPen(outline, line));
    p.drawPath(inner);
}

}  // namespace brindlecove
