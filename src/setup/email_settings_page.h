#pragma once

// The setup dialog's E-Mail page: how bid documents are e-mailed, stored in the one record of
// eparams.dbf and copied into the main window's MailSettings.

#include "setup/setup_services.h"

#include <QObject>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace costrel::widgets {
class DBEdit;
}

namespace costrel::setup {

class EmailSettingsPage : public QObject {
    Q_OBJECT

public:
    // Builds the page's controls into `page`. `isOpen` tells whether the dialog is open (the handlers
    // store nothing while it loads); `close` closes the dialog after "Save".
    EmailSettingsPage(SetupContext context, QWidget* page, QStatusBar* statusBar,
                      std::function<bool()> isOpen, std::function<void()> close);

    // Shows the stored settings (part of opening the dialog).
    void Load();

    void SelectOutlookClick();
    void UseAuthClick();
    void BrowseForOutlookClick();
    // False when the settings could not be stored (the dialog then stays open, nothing is lost).
    bool SaveEMailSettingsClick();
    void SaveEMailHelpClick();

    static QString UnreadablePasswordText();
    // The path box and the data-aware boxes, which take the colour of editable controls.
    QList<QWidget*> editableControls() const;

private:
    void applyEnableRules();
    void storeLogical(const QString& field, bool value);

    SetupContext c_;
    QStatusBar* statusBar_;
    std::function<bool()> isOpen_;
    std::function<void()> close_;
    QGroupBox *outlookGroup_ = nullptr, *smtpGroup_ = nullptr;
    QCheckBox *useOutlook_ = nullptr, *useAuth_ = nullptr;
    QLineEdit *path_ = nullptr, *password_ = nullptr;
    QPushButton* browse_ = nullptr;
    widgets::DBEdit *host_ = nullptr, *user_ = nullptr, *from_ = nullptr, *port_ = nullptr;
    QLabel *hostLabel_ = nullptr, *userLabel_ = nullptr, *passwordLabel_ = nullptr, *fromLabel_ = nullptr;
};

} // namespace costrel::setup
