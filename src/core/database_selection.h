#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeView;

namespace costrel::os {
class AliasStore;
class SettingsStore;
} // namespace costrel::os

namespace costrel::core {

class TMainScreen;
class StartupServices;

// "Database management": switches the data database to another alias, or gives a folder a new
// alias name. The alias store saves each change at once and atomically, so a new name is in the
// list as soon as it is created and nothing has to wait for a save or be repaired afterwards.
class TDatabaseSelection : public QDialog {
    Q_OBJECT
public:
    // The stores are the program's own files unless others are given (not owned).
    TDatabaseSelection(TMainScreen& screen, StartupServices& services, QWidget* parent = nullptr);
    TDatabaseSelection(TMainScreen& screen, StartupServices& services, os::SettingsStore& settings,
                       os::AliasStore& aliases, QWidget* parent = nullptr);
    ~TDatabaseSelection() override;

    // Prepares the dialog and shows it modally.
    void ShowDatabaseSelection();
    // Everything ShowDatabaseSelection does before it shows the dialog.
    void prepare();

    void AliasComboChange();
    void ChangeDefaultsClick();
    void CreateNewAliasClick();
    void DriveComboBoxChange();
    void HelpClick();

    void ShowAliasPath(const QString& aliasName);
    bool IsNewAliasNameValid(const QString& name) const;

    // The folder chosen in the folder tree; selectFolder() chooses one.
    QString selectedFolder() const;
    void selectFolder(const QString& folder);

    QString statusText() const;
    bool dialogShowing() const { return dialogShowing_; }

    QLineEdit* AliasInUse = nullptr;
    QComboBox* AliasCombo = nullptr;
    QLineEdit* AliasPath = nullptr;
    QPushButton* ChangeDefaults = nullptr;
    QComboBox* DriveComboBox = nullptr;
    QTreeView* DirectoryListBox = nullptr;
    QListWidget* FileListBox = nullptr;
    QLineEdit* NewAliasName = nullptr;
    QPushButton* CreateNewAlias = nullptr;
    QPushButton* Help = nullptr;

protected:
    void done(int result) override;

private:
    void build();
    void fillAliasCombo();
    void fillFileList();
    void listFolders();
    void setStatus(const QString& text);

    TMainScreen& screen_;
    StartupServices& services_;
    os::SettingsStore* settings_;
    os::AliasStore* aliases_;
    std::unique_ptr<os::SettingsStore> ownSettings_;
    std::unique_ptr<os::AliasStore> ownAliases_;
    QFileSystemModel* folders_ = nullptr;
    QLabel* status_ = nullptr;
    QString dialogStartFolder_;
    bool dialogShowing_ = false;
};

} // namespace costrel::core
