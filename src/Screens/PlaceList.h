#pragma once

// The list of one place, in Qt: the place bar, a section per group (its
// header from the group-header hook), the "No group" section, the ungrouped
// rows and the collapsible ambient section. Sections and the dragged row's
// landing come from PlaceSections; rows are `SessionRow` and `DormantRow`,
// handed to the row hooks (menus, swipe, drag) before they are inserted.

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <vector>

#include "Screens/HUDEnvironment.h"

namespace brindlecove {

class RowWidget;

// The place's action bar, with its confirming second click.
class PlaceBarView : public QWidget {
    Q_OBJECT
public:
    PlaceBarView(const PlaceID& place, const BarInfo& bar, HUDEnvironment& env, QWidget* parent = nullptr);
    QString note() const { return note_->text(); }
    QPushButton* button() const { return button_; }
    // How long the confirmation waits for its second click, in milliseconds.
    static constexpr int confirmWait = 4000;

private:
    void show(const PlaceBarState& state);

    PlaceID place_;
    HUDEnvironment& env_;
    QLabel* note_;
    QPushButton* button_ = nullptr;
};

class AmbientSection : public QWidget {
    Q_OBJECT
public:
    AmbientSection(const PlaceID& place, const std::vector<SessionRecord>& rows, HUDEnvironment& env,
                   QWidget* parent = nullptr);
    QString headerText() const { return header_->text(); }
    bool open() const;
    void toggle();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    PlaceID place_;
    HUDEnvironment& env_;
    QLabel* header_;
    QLabel* chevron_;
    QWidget* rows_;
};

class PlaceList : public QWidget {
    Q_OBJECT
public:
    PlaceList(const PlaceInfo& place, HUDEnvironment& env, QWidget* parent = nullptr);

    const PlaceSections& sections() const noexcept { return sections_; }
    // Every row widget, in list order (the ambient rows last).
    std::vector<RowWidget*> rows() const;

private:
    QWidget* row(const RowPlacement& placement);
    QWidget* noGroupHeader();

    PlaceInfo place_;
    HUDEnvironment& env_;
    PlaceSections sections_;
};

}  // namespace brindlecove
