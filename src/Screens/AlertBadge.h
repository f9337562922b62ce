#pragma once

// The header's badge of unseen needs, in Qt.

#include <QLabel>

namespace brindlecove {

// The red capsule with a count, over the top-right corner of a tab or "More".
class AlertBadge : public QLabel {
    Q_OBJECT
public:
    AlertBadge(QWidget* parent);
    void setCount(int count, double k);
    // Places its top-right corner 7k right and 6k up from the host's, kept within its parent.
    void placeOver(const QWidget* host, double k);
};

}  // namespace brindlecove
