#pragma once

// One entry of a place's list holding a row, in Qt.

#include <QWidget>

#include "Screens/HUDEnvironment.h"

class QVariantAnimation;

namespace brindlecove {

class RowWidget;

// One row of the list with what is around it: the eject slide (moved left by
// the panel's width and closed from the bottom while its session is in
// `Navigation::ejecting`, back again when it leaves it while still listed),
// the drop-slot look, and the collapse of a row dragged to another section.
class ListRow : public QWidget {
    Q_OBJECT
public:
    // `shown` is what the row hooks made of `row` (the row itself when nothing wraps it).
    ListRow(RowWidget* row, QWidget* shown, RowPlacement::Look look, HUDEnvironment& env, QWidget* parent);

    RowWidget* row() const noexcept { return row_; }
    QWidget* inner() const noexcept { return inner_; }
    RowPlacement::Look look() const noexcept { return look_; }
    bool slot() const noexcept { return slot_; }
    bool lifted() const noexcept { return lifted_; }
    // How far the row is open (1) or closed (0), and its sideways offset.
    double openFactor() const noexcept { return open_; }
    double slideOffset() const noexcept { return offset_; }
    bool sliding() const;

    void setPlacement(const RowPlacement& placement);
    // Follows `Navigation::ejecting`: slides out, or back when `ejecting` is false.
    void setEjecting(bool ejecting);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

Q_SIGNALS:
    void heightChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void placeInner();

    RowWidget* row_;
    QWidget* inner_;
    RowPlacement::Look look_;
    HUDEnvironment& env_;
    bool slot_ = false;
    bool lifted_ = false;
    bool ejecting_ = false;
    double open_ = 1;
    double offset_ = 0;
    QVariantAnimation* slide_;
    QVariantAnimation* close_;
};

}  // namespace brindlecove
