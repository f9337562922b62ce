#pragma once

// A live session's status mark, in Qt: shared by the rows and the header's tab summaries.

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <string>

#include "ScreensModel/RowText.h"

namespace brindlecove {

// A live state's mark: "!", the terminal symbol, the working dots or a coloured dot.
// Every variant is centred in a frame `width` wide (16 in rows) and 8 high;
// what stands out of the frame (the "!", the terminal symbol) is drawn, not cut.
class StatusMarkView : public QWidget {
    Q_OBJECT
public:
    StatusMarkView(const std::string& state, bool unread, double k, QWidget* parent = nullptr,
                   int width = 16);
    ~StatusMarkView() override;
    QSize sizeHint() const override { return {width_, 8}; }
    MarkLook look() const noexcept { return look_; }
    // Changes the mark in place.
    void set(const std::string& state, bool unread, double k);

    // The box the mark's ink takes, in its own coordinates: the frame, or more
    // for what stands out of it (the "!", the terminal symbol at larger scales).
    QRectF inkBox() const;
    // Draws the mark with the frame's top-left corner at the painter's origin.
    void paintMark(QPainter& p) const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    void placeInk();

    MarkLook look_;
    double k_;
    int width_;
    QWidget* dots_ = nullptr;
    // Where the ink stands out of the frame it is drawn by a sibling over the
    // frame (a widget's painting is clipped to it), so the frame stays 8 high.
    QPointer<QWidget> ink_;
};

}  // namespace brindlecove
