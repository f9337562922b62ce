#pragma once

// A tab of the HUD's header, in Qt.

#include <QWidget>
#include <functional>

#include "ScreensModel/HeaderRules.h"

class QMenu;

namespace brindlecove {

// One tab's face: the title and the number or the summary, exactly as wide
// as the fitting measured it. Its badge is drawn by the header over the
// tab's top-right corner (it stands out past the tab, so it is not the tab's child).
class TabLabel : public QWidget {
    Q_OBJECT
public:
    // `width` is the tab's width as the fitting measured it with `measure`.
    TabLabel(const TabModel& tab, double k, double width, TextMeasure measure, QWidget* parent = nullptr);
    // Shows a newer look of the same place's tab in place.
    void setModel(const TabModel& tab, double k, double width);
    const TabModel& model() const noexcept { return tab_; }
    // The badge's text; empty when there is no badge.
    QString badge() const;
    std::function<void()> clicked;
    std::function<void(QMenu&)> menu;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void build();

    TabModel tab_;
    double k_;
    double width_;
    TextMeasure measure_;
};

}  // namespace brindlecove
