#pragma once

// The round eye button shown in place of the panel while the HUD is invisible, in Qt.

#include <QAbstractButton>
#include <functional>

namespace brindlecove {

class ShowButton : public QAbstractButton {
    Q_OBJECT
public:
    ShowButton(double size, std::function<void()> show, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    double size_;
};

}  // namespace brindlecove
