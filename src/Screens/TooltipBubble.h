#pragma once

// The little bubble the panel shows for a control's tooltip, in Qt.

#include <QString>
#include <QWidget>

namespace brindlecove {

class TooltipBubble : public QWidget {
    Q_OBJECT
public:
    explicit TooltipBubble(const QString& text, QWidget* parent = nullptr);

    const QString& text() const noexcept { return text_; }
    void setText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace brindlecove
