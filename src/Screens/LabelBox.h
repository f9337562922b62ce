#pragma once

#include <QLabel>
#include <QWidget>

namespace brindlecove::ViewStyle {

// Holds one label over its whole frame and stands in the layout for it, with the label's
// sizes and policy, so that a text that changes often (a running time) repaints the label
// alone: the label's layout requests end at the box and nothing around it is laid out
// again. The layout keeps the label's sizes from its last pass until `relayout`.
class LabelBox : public QWidget {
public:
    // Takes `label` in as its child.
    explicit LabelBox(QLabel* label, QWidget* parent = nullptr);
    QLabel* label() const noexcept { return label_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Asks the layout for the label's sizes now (after a change that may move things).
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
};

}  // namespace brindlecove::ViewStyle
