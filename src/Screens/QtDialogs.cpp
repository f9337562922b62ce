/*
 * Turns an Alert into a modal QMessageBox and its outcome into an AlertAnswer, and picks a folder
 * with a QFileDialog. An alert goes through build, show, exec and answerOf in that order, and the
 * box stays alive until its controls have been read. Both entry points are noexcept: an exception
 * ends as a declined alert or as no folder.
 */
#include "Screens/QtDialogs.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <type_traits>

#include "Kernel/Escaped.h"

namespace brindlecove {

namespace {

// The object name build gives the control, by which run and answerOf find it again. The lookups
// also ask for the widget type, so a combo box is never taken for a text field.
const char* const kAccessory = "accessory";

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// Places the accessory between the texts and the buttons.
void addAccessory(QMessageBox& box, QWidget* accessory) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    // The grid is QMessageBox's internal layout; where it or the button box is not found, the
    // accessory goes last in the layout there is.
    if (!grid || !buttons) {
        box.layout()->addWidget(accessory);
        return;
    }
    int row = 0, column = 0, rows = 0, columns = 0;
    // The position has to be read before the buttons are removed, since indexOf no longer finds
    // them afterwards. With buttons at row 2, column 0, spanning 1 by 3, the accessory takes row
    // 2, column 1, and the buttons go back in at row 3 with the same span.
    grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rows, &columns);
    grid->removeWidget(buttons);
    // In the texts' column, left-aligned at its own size.
    grid->addWidget(accessory, row, columns > 1 ? 1 : 0, 1, 1, Qt::AlignLeft);
    grid->addWidget(buttons, row + 1, column, rows, columns);
}

}  // namespace

std::unique_ptr<QMessageBox> QtDialogs::build(const Alert& alert) {
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::NoIcon);
    box->setText(text(alert.message));
    box->setInformativeText(text(alert.informative));
    QPushButton* first = nullptr;
    for (const auto& title : alert.buttons) {
        // One role for all, so they stay in the order added.
        QPushButton* b = box->addButton(text(title), QMessageBox::ActionRole);
        if (!first) first = b;
        // ActionRole says nothing about Escape, so the button is chosen by its title, which must
        // match exactly, case included.
        if (title == "Cancel") box->setEscapeButton(b);
    }
    if (first) box->setDefaultButton(first);

    std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, Alert::PopUp>) {
                auto* popUp = new QComboBox(box.get());
                popUp->setObjectName(kAccessory);
                popUp->setEditable(false);
                for (const auto& item : a.items) popUp->addItem(text(item));
                popUp->setCurrentIndex(a.items.empty() ? -1 : 0);
                popUp->setFixedSize(static_cast<int>(a.width), static_cast<int>(a.height));
                addAccessory(*box, popUp);
            } else if constexpr (std::is_same_v<A, Alert::TextField>) {
                auto* field = new QLineEdit(text(a.text), box.get());
                field->setObjectName(kAccessory);
                field->setFixedSize(static_cast<int>(a.width), static_cast<int>(a.height));
                addAccessory(*box, field);
            }
        },
        alert.accessory);
    return box;
}

// Maps the clicked button back to its index in the alert. For "Save" and "Cancel", a click on
// "Cancel" gives 1, and a box closed without a click gives 2, one past the last index, which
// callers must read as no choice. The index is found by title, so titles should be distinct.
AlertAnswer QtDialogs::answerOf(const QMessageBox& box, const Alert& alert) {
    AlertAnswer answer;
    const auto buttons = box.buttons();
    // The buttons in the order they were added.
    answer.button = alert.buttons.size();
    const QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        const QString title = text(alert.buttons[i]);
        for (const QAbstractButton* b : buttons) {
            if (b == clicked && b->text() == title) answer.button = i;
        }
    }
    if (alert.buttons.empty()) answer.button = 0;  // the single "OK"
    if (const auto* popUp = box.findChild<QComboBox*>(kAccessory)) {
        // An empty list has index -1, which would become a huge number as a size_t, so it is
        // reported as 0.
        answer.selected = popUp->currentIndex() < 0 ? 0 : static_cast<std::size_t>(popUp->currentIndex());
    }
    if (const auto* field = box.findChild<QLineEdit*>(kAccessory)) answer.text = field->text().toStdString();
    return answer;
}

AlertAnswer QtDialogs::run(const Alert& alert) noexcept {
    try {
        auto box = build(alert);
        box->show();
        toFront(*box);
        // The zero timer runs inside exec's event loop, once the box is up. The field is the
        // timer's context object, so the call is dropped if the field is destroyed first.
        if (auto* field = box->findChild<QLineEdit*>(kAccessory)) {
            // Keyboard focus starts in the text field, its text selected: what is typed replaces it.
            QTimer::singleShot(0, field, [field] {
                field->setFocus(Qt::OtherFocusReason);
                field->selectAll();
            });
        }
        box->exec();
        return answerOf(*box, alert);
    } catch (...) {
        BC_ESCAPED();
        // Answered as declined: nothing is done.
        AlertAnswer none;
        none.button = alert.buttons.size();
        return none;
    }
}

std::unique_ptr<QFileDialog> QtDialogs::folderPanel(const std::string& prompt) {
    auto panel = std::make_unique<QFileDialog>();
    // Set before the other properties, because it decides which dialog implementation they apply
    // to.
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    panel->setLabelText(QFileDialog::Accept, text(prompt));
    return panel;
}

std::optional<std::string> QtDialogs::chooseFolder(const std::string& prompt) noexcept {
    try {
        auto panel = folderPanel(prompt);
        panel->show();
        toFront(*panel);
        if (panel->exec() != QDialog::Accepted) return std::nullopt;
        const QStringList chosen = panel->selectedFiles();
        // Together with the check above, this means a returned path is never empty.
        if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
        return chosen.front().toStdString();
    } catch (...) {
        BC_ESCAPED();
        return std::nullopt;
    }
}

void QtDialogs::toFront(QWidget& window) {
    window.raise();
    window.activateWindow();
}

}  // namespace brindlecove
