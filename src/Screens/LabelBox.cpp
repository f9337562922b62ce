/*
 * Hands the label's size hints to the layout and keeps the label stretched over the box. The size
 * policy is a copy, so a later change to the label's own policy counts only after `relayout`.
 */
#include "Screens/LabelBox.h"

#include <QResizeEvent>

namespace brindlecove::ViewStyle {

LabelBox::LabelBox(QLabel* label, QWidget* parent) : QWidget(parent), label_(label) {
    label_->setParent(this);
    setSizePolicy(label_->sizePolicy());
    label_->setGeometry(rect());
}

QSize LabelBox::sizeHint() const { return label_->sizeHint(); }
QSize LabelBox::minimumSizeHint() const { return label_->minimumSizeHint(); }

void LabelBox::relayout() {
    setSizePolicy(label_->sizePolicy());
    updateGeometry();
}

void LabelBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    label_->setGeometry(rect());
}

}  // namespace brindlecove::ViewStyle
