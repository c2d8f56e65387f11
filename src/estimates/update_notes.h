#pragma once

// The note window of one estimate's section or location name: opened by a double click on the item
// grid's section or location cell, it finds the estimate's note for that name (creating it when
// there is none), lets the user type, and records the text with its line count on every close.
// It does not block the main window.
#include "estimates/estimates_context.h"

#include <QDialog>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace costrel::dbf {
class Table;
}

namespace costrel::estimates {

class TUpdateNotes : public QDialog {
    Q_OBJECT
public:
    TUpdateNotes(EstimatesContext& context, QWidget* parent = nullptr);

    // The current item's name in the section (true) or location field, as stored.
    std::function<QString(bool section)> CurrentItemName;

    // Opens the note of the current item's name in the estimate; an open window is only brought
    // back from a minimised state.
    void OpenSectionOrLocationNote(const QString& title, bool section, RecordId pid);
    void DeleteNoteClick();
    void OkClick();
    bool isOpen() const { return open_; }
    // The note's record in its file while the window is open; 0 otherwise.
    int noteRecord() const { return open_ ? recno_ : 0; }

    QPlainTextEdit* NotesMemo = nullptr;
    QPushButton* DeleteNote = nullptr;
    QPushButton* Ok = nullptr;

    static constexpr int MinimumWidth = 340;
    static constexpr int MinimumHeight = 350;

public slots:
    // Esc closes the window as "Ok" does (the note is recorded).
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void finish();
    dbf::Table& notesFile(bool section);
    void refreshNoteViews();

    EstimatesContext& ctx_;
    bool open_ = false;
    bool section_ = true;
    bool removed_ = false;
    int recno_ = 0;
};

} // namespace costrel::estimates
