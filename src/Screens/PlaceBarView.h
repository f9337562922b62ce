#pragma once

// The action bar at the top of a place's list, in Qt.

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "Screens/HUDEnvironment.h"

namespace brindlecove {

// The place's action bar, with its confirming second click.
class PlaceBarView : public QWidget {
    Q_OBJECT
public:
    PlaceBarView(const PlaceID& place, const BarInfo& bar, HUDEnvironment& env, QWidget* parent = nullptr);
    // The button's text size (times k): a small control.
    static constexpr double kSmallControl = 11;
    // Shows a place's bar (the same place's newer bar, or another place's) in place.
    void setBar(const PlaceID& place, const BarInfo& bar);
    QString note() const { return note_->text(); }
    QPushButton* button() const { return button_->isHidden() ? nullptr : button_; }

private:
    void show(const PlaceBarState& state);
    void clicked();

    PlaceID place_;
    HUDEnvironment& env_;
    QLabel* note_;
    QPushButton* button_;
};

}  // namespace brindlecove
