#pragma once

// "Edit section / location names": renames a section or location name in every estimate at once,
// browses the notes kept for a name in all estimates, and clears a name that has no notes from
// every item. Made once and opened again in place; the picked names last for the run.
#include "estimates/estimates_context.h"

#include <QDialog>

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::widgets {
class DBNavigator;
}

namespace costrel::data {
class KeyLookup;
}

namespace costrel::estimates {

class EstimateItemIndex;

class TEditSLNames : public QDialog {
    Q_OBJECT
public:
    TEditSLNames(EstimatesContext& context, EstimateItemIndex& items, QWidget* parent = nullptr);
    ~TEditSLNames() override;

    // Closes the note window before the note views move.
    std::function<void()> CloseNotesWindow;

    // Opens the dialog (modal, without waiting); nothing happens while both fields are off.
    void ShowDialog();
    void SectionListClick();
    void LocationListClick();
    void ChangeAllSectionsClick();
    void ChangeAllLocationsClick();
    void DeleteSectionNoteClick();
    void DeleteLocationNameClick();
    void SectionNoteNavigatorClick();
    void LocationNoteNavigatorClick();
    void HelpClick();
    bool isOpen() const { return open_; }
    QString statusText() const;

    // One tab's controls and what the last pick found.
    struct Side {
        bool section = true;
        QWidget* tab = nullptr;
        QGroupBox* group = nullptr;
        QListWidget* list = nullptr;
        QLabel* newNameLabel = nullptr;
        QLineEdit* newName = nullptr;
        QPushButton* changeAll = nullptr;
        widgets::DBNavigator* navigator = nullptr;
        QPlainTextEdit* memo = nullptr;
        QLabel* companyName = nullptr;
        QLabel* projectName = nullptr;
        QPushButton* deleteNote = nullptr;
        QString picked;         // the name last clicked, blanks trimmed (kept for the run)
        int pickedIndex = -1;   // its place in the list
        bool pickedNow = false; // a name was picked in this opening
        int found = 0;          // notes with lines the pick found
    };
    Side Sections, Locations;
    QTabWidget* Pages = nullptr;
    QPushButton* Help = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildSide(Side& side, const QString& name);
    dataset::TableComponent& noteView(const Side& side) const;
    void listClick(Side& side);
    void changeAll(Side& side);
    void deleteName(Side& side);
    void navigatorClick(Side& side);
    void showNoteOwner(Side& side);
    void loadMemo(Side& side);
    // A note typed in the memo goes to its record with a new stamp and line count.
    void postMemo(Side& side);
    void fillList(Side& side);
    void selectBefore(Side& side);
    void finish();
    void status(const QString& text);
    bool ready() const;

    EstimatesContext& ctx_;
    EstimateItemIndex& items_;
    QLabel* statusPanel_ = nullptr;
    std::unique_ptr<data::KeyLookup> estimateById_, customerById_;
    bool open_ = false;
};

} // namespace costrel::estimates
