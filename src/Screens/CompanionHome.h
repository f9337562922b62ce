#pragma once

// The companion's home: the lantern beside the HUD, with a badge counting the
// notices waiting in it. The whole content of a borderless window.

#include <QString>
#include <QWidget>

namespace brindlecove {

class Lantern;

class CompanionHome : public QWidget {
    Q_OBJECT
public:
    explicit CompanionHome(long long more, QWidget* parent = nullptr);
    Lantern& lantern() const noexcept { return *lantern_; }
    // The badge's text, or empty when no notice waits.
    QString badge() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    long long more_;
    Lantern* lantern_;
};

}  // namespace brindlecove
