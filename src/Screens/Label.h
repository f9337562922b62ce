#pragma once

#include <QFont>
#include <QLabel>
#include <QString>
#include <string>

#include "Screens/ViewStyle.h"

namespace brindlecove::ViewStyle {

// A one-line label whose colour is its current palette's text colour at a
// tone, looked up each time it is drawn: a change of the application's
// palette (Dark at run time) reaches it with nothing to rebuild.
class Label : public QLabel {
public:
    explicit Label(const QString& text = {}, QWidget* parent = nullptr);
    void setTone(double tone);
    double toneOf() const noexcept { return tone_; }
    // A shrinking label asks for its text's width but may shrink to nothing,
    // drawing its text cut at its end with an ellipsis while narrower than it.
    void setShrinks(bool shrinks);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double tone_ = kPrimary;
    bool shrinks_ = false;
};

// A one-line label in a font, in the secondary tone when asked.
Label* label(const std::string& text, double points, QFont::Weight weight, bool secondaryColour,
              QWidget* parent = nullptr);

// Sets a label's font and its tone (secondary when asked, else primary).
Label* styled(Label* l, double points, QFont::Weight weight, bool secondaryColour);

}  // namespace brindlecove::ViewStyle
