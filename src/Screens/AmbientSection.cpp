/*
 * Shows a place's live sessions as dimmed rows under a header that folds them away. setRows fills
 * the list and reuses row widgets by record id, while toggle only shows or hides what is there.
 * Whether the section is open is kept per place in the environment's memory, not in the widget, so
 * both read it through open().
 */
#include "Screens/AmbientSection.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Screens/RowWidget.h"
#include "Screens/SessionRow.h"
#include "Screens/ViewStyle.h"
#include "Screens/Label.h"
#include "Screens/ShrinkingLabel.h"

namespace brindlecove {

AmbientSection::AmbientSection(const PlaceID& place, const std::vector<SessionRecord>& rows,
                               HUDEnvironment& env, QWidget* parent)
    : QWidget(parent), place_(place), env_(env) {
    setObjectName("ambient");
    const double k = env.k();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(6, 8, 6, 0);
    stack->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(8, 4, 8, 4);
    head->setSpacing(5);
    head->addWidget(
        ViewStyle::label(ViewStyle::symbol("sparkles").toStdString(), 10 * k, QFont::DemiBold, true, this));
    header_ = ViewStyle::shrinkingLabel("", 11 * k, QFont::Medium, true, this);
    head->addWidget(header_);
    head->addStretch(1);
    chevron_ = ViewStyle::label("", 9 * k, QFont::Bold, true, this);
    head->addWidget(chevron_);
    // The whole header in the tertiary style.
    for (auto* l : findChildren<ViewStyle::Label*>(QString(), Qt::FindDirectChildrenOnly))
        l->setTone(ViewStyle::kTertiary);
    stack->addLayout(head);
    head_ = head;
    rows_ = new QWidget(this);
    auto* list = new QVBoxLayout(rows_);
    list->setContentsMargins(0, 0, 0, 2);
    list->setSpacing(2);
    stack->addWidget(rows_);
    // Must come last: it uses the header, the chevron and the layout of rows_ made above.
    setRows(place, rows);
}

void AmbientSection::setRows(const PlaceID& place, const std::vector<SessionRecord>& rows) {
    // Set before open() is called below, which looks up the state of this place.
    place_ = place;
    ViewStyle::setLine(header_, ambientHeader(rows.size()));
    // The cast relies on the constructor having given rows_ a QVBoxLayout.
    auto* list = static_cast<QVBoxLayout*>(rows_->layout());
    while (list->count() > 0) delete list->takeAt(0);  // the widgets stay
    byId_.begin();
    for (const auto& r : rows) {
        const Live* live = r.life.live();
        if (!live) continue;
        // Tells a new row, which was built from this record, from a reused one, which still needs
        // setRecord.
        bool made = false;
        SessionRow* row = byId_.take(r.id, [&] {
            made = true;
            auto* fresh = new SessionRow(r, *live, env_, rows_);
            auto* dim = new QGraphicsOpacityEffect(fresh);
            dim->setOpacity(0.55);
            // The row takes ownership of the effect. A Qt effect serves one widget at a time, so
            // it cannot be shared between rows.
            fresh->setGraphicsEffect(dim);
            return fresh;
        });
        if (!made) row->setRecord(r, *live);
        list->addWidget(row);
        // A child added to a parent that is already visible stays hidden until it is shown.
        row->show();
    }
    byId_.finish();
    const bool isOpen = open();
    rows_->setVisible(isOpen);
    chevron_->setText(ViewStyle::symbol(isOpen ? "chevron.down" : "chevron.right"));
    // Lays the rows out now instead of waiting for the event loop.
    list->activate();
    updateGeometry();
}

std::vector<RowWidget*> AmbientSection::rows() const {
    std::vector<RowWidget*> out;
    // A closed section reports no rows, although their widgets still exist.
    if (!open()) return out;
    for (const auto& row : byId_.order()) {
        if (row) out.push_back(row);
    }
    return out;
}

bool AmbientSection::open() const {
    // A place without an entry counts as closed, and find avoids adding one just by reading.
    auto it = env_.memory.ambientOpen.find(place_);
    return it != env_.memory.ambientOpen.end() && it->second;
}

void AmbientSection::toggle() {
    const bool next = !open();
    env_.memory.ambientOpen[place_] = next;
    rows_->setVisible(next);
    chevron_->setText(ViewStyle::symbol(next ? "chevron.down" : "chevron.right"));
    layout()->activate();
    updateGeometry();
    // Emitted after the layout has been redone, so a listener can ask for the new height at once.
    // setRows does not emit it.
    Q_EMIT heightChanged();
}

QRect AmbientSection::headerRect() const {
    // The header's layout holds its padding; a click anywhere in it toggles,
    // whether or not the rows below have ever been laid out.
    return head_->geometry();
}

void AmbientSection::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && headerRect().contains(e->position().toPoint())) toggle();
}

void AmbientSection::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Follows the layout's outer margins of 6, 8, 6 and 0, plus half a pixel for the line. A
    // widget of 100 by 50 gets a box of 87 by 41.
    const QRectF box = QRectF(rect()).adjusted(6.5, 8.5, -6.5, -0.5);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.04f);
    // The line starts as a copy of the fill, so both follow the palette's text colour and differ
    // only in opacity.
    QColor line = fill;
    line.setAlphaF(0.14f);
    p.setBrush(fill);
    p.setPen(QPen(line, 1));
    p.drawRoundedRect(box, 7, 7);
}

}  // namespace brindlecove
