#pragma once

// The dormant row's mark, in Qt.

#include <QWidget>

namespace brindlecove {

// The power symbol, painted: a ring open at the top with a stroke through
// the gap, 9k high, centred on the mark's 16-by-8 frame.
class PowerMark : public QWidget {
    Q_OBJECT
public:
    PowerMark(double k, QWidget* parent = nullptr);
    void setScale(double k);
    // How far the painted mark stands out above the 8-high frame.
    int overhang() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double k_;
};

}  // namespace brindlecove
