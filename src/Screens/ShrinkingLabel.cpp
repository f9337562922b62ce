/*
 * Builds labels with shrinking switched on; the helper first passes its text through oneLine(),
 * then applies size, weight and colour with styled().
 */
#include "Screens/ShrinkingLabel.h"

namespace brindlecove::ViewStyle {

ShrinkingLabel::ShrinkingLabel(const QString& text, QWidget* parent) : Label(text, parent) { setShrinks(true); }

Label* shrinkingLabel(const std::string& text, double points, QFont::Weight weight, bool secondaryColour,
                       QWidget* parent) {
    return styled(new ShrinkingLabel(oneLine(text), parent), points, weight, secondaryColour);
}

}  // namespace brindlecove::ViewStyle
