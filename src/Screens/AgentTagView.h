#pragma once

// The agent tag of a row's title, in Qt.

#include <optional>
#include <string>

#include "Screens/ViewStyle.h"
#include "Screens/Label.h"

namespace brindlecove {

// The agent's short name in a capsule outline.
class AgentTagView : public ViewStyle::Label {
    Q_OBJECT
public:
    AgentTagView(const std::string& name, double k, QWidget* parent = nullptr);
    // Shows the tag of an agent, or hides it for one without a tag.
    void showName(const std::optional<std::string>& name, double k);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace brindlecove
