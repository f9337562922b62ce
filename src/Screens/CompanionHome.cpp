/*
 * Shows the lantern in an 8-pixel margin, lit only when the count passed in is above zero, and
 * paints that count over the margin as a small capsule. The count is fixed at construction, and a
 * left press anywhere hands the window to the system's move.
 */
#include "Screens/CompanionHome.h"

#include "Screens/Lantern.h"
#include "Screens/ViewStyle.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace brindlecove {

CompanionHome::CompanionHome(long long more, QWidget* parent)
    : QWidget(parent), more_(more), lantern_(new Lantern(more > 0, 32, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* pad = new QHBoxLayout(this);
    pad->setContentsMargins(8, 8, 8, 8);
    pad->addWidget(lantern_);
}

// Zero and negative counts give an empty string, which also stops the painting; 3 gives "+3".
QString CompanionHome::badge() const {
    if (more_ < 1) return {};
    return QString::asprintf("+%lld", more_);
}

void CompanionHome::paintEvent(QPaintEvent*) {
    const QString text = badge();
    if (text.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = ViewStyle::font(10, QFont::Bold);
    p.setFont(f);
    const QFontMetricsF m(f);
    const QSizeF size(m.horizontalAdvance(text) + 8, m.height() + 2);
    // Against the lantern's bottom-right corner, moved 6 right and 4 down.
    const QRectF corner = QRectF(lantern_->geometry());
    // With the lantern at 8..40 both ways, the capsule ends at 46 across and 44 down, inside the
    // 48-pixel widget; longer text grows it leftwards.
    const QRectF capsule(corner.right() - size.width() + 6, corner.bottom() - size.height() + 4, size.width(),
                         size.height());
    p.setPen(Qt::NoPen);
    p.setBrush(Lantern::amber());
    p.drawRoundedRect(capsule, size.height() / 2, size.height() / 2);
    p.setPen(Qt::black);
    p.drawText(capsule, Qt::AlignCenter, text);
}

void CompanionHome::mousePressEvent(QMouseEvent* event) {
    // Dragging anywhere on the home moves its window.
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
    event->accept();
}

}  // namespace brindlecove
