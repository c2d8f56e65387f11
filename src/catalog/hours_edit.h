#pragma once

#include "platform/widgets/shown_texts.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::catalog {

// "Edit hours and minutes": a labor item's HOURS entered as whole hours and minutes. Created once
// and reused; it edits the current row of the labor list.
class THoursEdit : public QDialog {
    Q_OBJECT
public:
    explicit THoursEdit(QWidget* parent = nullptr);

    // The labor list's view whose current row is edited, and what to call after a write (the change
    // note of the labor item).
    void setLaborTable(dataset::TableComponent* table) { laborTable_ = table; }
    void setOnWritten(std::function<void()> written) { onWritten_ = std::move(written); }
    // The main window the dialog is placed against.
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    // Opens the dialog for the current labor item, top and left being the labor grid's place in its
    // panel; while it is open already, only brings it back from a minimised state. The item is held
    // for the change while the dialog is open (read as stored when it opens); one another workstation
    // is changing is told of and the dialog does not open.
    void ShowHoursEditor(int top, int left);
    // Fills the edits from the current labor item and places the dialog, without showing it.
    void Prepare(int top, int left);
    // Writes the edits' sum into the labor item (JoinHours) and closes. A text that is not a number,
    // or a sum too large to hold, gets a message and keeps the dialog open with nothing written;
    // returns whether it closed. Edits as they were shown, or figures that come to the hours stored,
    // close the dialog without a write: the minutes shown are rounded.
    bool EnterClick();
    void ExitClick();
    bool isOpenFlag() const { return open_; }

    QLineEdit* Hours = nullptr;
    QLineEdit* Minutes = nullptr;
    QPushButton* Enter = nullptr;
    QPushButton* Exit = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Every opening takes the keyboard in Hours, its figure selected to be typed over.
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    dataset::TableComponent* laborTable_ = nullptr;
    QWidget* mainWindow_ = nullptr;
    std::function<void()> onWritten_;
    bool open_ = false;
    bool holdsEdit_ = false; // the dialog began the labor item's edit, which its close ends
    widgets::ShownTexts shown_;
};

} // namespace costrel::catalog
