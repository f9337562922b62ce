#pragma once

// The companion's glyph: a hexagonal lantern, lit (amber, with a glow) while it
// speaks, resting otherwise. A fixed size: it does not follow the HUD's text scale.

#include <QColor>
#include <QWidget>

namespace brindlecove {

class Lantern : public QWidget {
    Q_OBJECT
public:
    static QColor amber();
    static QColor resting();

    Lantern(bool lit, double size, QWidget* parent = nullptr);
    bool lit() const noexcept { return lit_; }
    // The flame's diameter.
    double flame() const noexcept;
    double opacity() const noexcept { return lit_ ? 1.0 : 0.6; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool lit_;
    double size_;
};

// The colour helpers the companion's views share.
namespace CompanionInk {
QColor srgb(double r, double g, double b, double a = 1);
QColor withAlpha(QColor c, double a);
}  // namespace CompanionInk

}  // namespace brindlecove
