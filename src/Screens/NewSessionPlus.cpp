#include "Screens/NewSessionPlus.h"

#include <QMenu>
#include <QPainter>
#include <cmath>

#include "Screens/MenuBuilder.h"

namespace brindlecove {

NewSessionPlus::NewSessionPlus(Entries entries, const std::string& tip, double k, QWidget* parent)
    : QToolButton(parent), entries_(std::move(entries)), menu_(new QMenu(this)) {
    const int side = static_cast<int>(std::lround(22 * k));
    setFixedSize(side, side);
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolTip(QString::fromStdString(tip));
    QFont font = this->font();
    font.setPointSizeF(12 * k);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setText(QStringLiteral("+"));
    setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        menu_->clear();
        if (entries_) MenuBuilder::fill(*menu_, entries_());
    });
}

void NewSessionPlus::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QToolButton::enterEvent(event);
}

void NewSessionPlus::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QToolButton::leaveEvent(event);
}

void NewSessionPlus::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    if (hovered_) {
        QColor fill = primary;
        fill.setAlphaF(0.16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
    }
    painter.setPen(hovered_ ? primary : palette().color(QPalette::PlaceholderText));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace brindlecove
