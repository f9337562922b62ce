#pragma once

// The HUD's alerts and folder panel with Qt: a message box with the alert's
// texts, its buttons in the order given (the first the default, "Cancel"
// answering Escape) and its accessory control, and a file dialog that picks
// one folder. The texts and rules are the prompts'; this only draws and runs
// them, modally, on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "ScreensModel/Prompts.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace brindlecove {

class QtDialogs final : public Dialogs {
public:
    AlertAnswer run(const Alert& alert) noexcept override;
    std::optional<std::string> chooseFolder(const std::string& prompt) noexcept override;

    // The message box for an alert, built but not shown. Its accessory, if any,
    // is the child named "accessory" (a QComboBox or a QLineEdit).
    static std::unique_ptr<QMessageBox> build(const Alert& alert);
    // How a finished box was answered.
    static AlertAnswer answerOf(const QMessageBox& box, const Alert& alert);
    // The folder panel, built but not shown.
    static std::unique_ptr<QFileDialog> folderPanel(const std::string& prompt);

private:
    static void toFront(QWidget& window);
};

}  // namespace brindlecove
