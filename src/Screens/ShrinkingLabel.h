#pragma once

#include "Screens/Label.h"

namespace brindlecove::ViewStyle {

// A `Label` that shrinks, for the texts of rows, bars, group headers and the
// header's hint, which must never make the panel wider. `text()` stays the whole text.
class ShrinkingLabel : public Label {
public:
    explicit ShrinkingLabel(const QString& text = {}, QWidget* parent = nullptr);
};

Label* shrinkingLabel(const std::string& text, double points, QFont::Weight weight, bool secondaryColour,
                       QWidget* parent = nullptr);

}  // namespace brindlecove::ViewStyle
