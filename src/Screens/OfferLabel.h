#pragma once

// The undo offer's pill, shown by the panel controller's undo toast under
// the panel: the offered entry's description, cut in the middle when it is
// too long, and an "Undo" button that never takes the focus, on a capsule at
// most 320k wide. The panel builds a new one on each change of the offer.

#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "Core/Undo.h"

namespace brindlecove {

class OfferLabel : public QWidget {
    Q_OBJECT
public:
    OfferLabel(const UndoEntry& offer, double k, std::function<void()> undo, QWidget* parent = nullptr);

    const UndoEntry& offer() const noexcept { return offer_; }
    QLabel* description() const noexcept { return text_; }
    QToolButton* undoButton() const noexcept { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UndoEntry offer_;
    QLabel* text_;
    QToolButton* button_;
};

}  // namespace brindlecove
