#pragma once

// The "Sync login" dialog: asks for the sync user name and password once and stores them.

#include "sync/sync_login.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::sync {

class TSyncLogin : public QDialog {
    Q_OBJECT
public:
    explicit TSyncLogin(dataset::TableComponent& params, QWidget* parent = nullptr);

    // Shows the dialog modally; true when a login was accepted and stored (into login too).
    bool AskForLogin(SyncLogin& login);

    void DoneClick();
    void CancelClick();
    void LoginHelpClick();

    QLineEdit* UserName = nullptr;
    QLineEdit* Password = nullptr;
    QPushButton* Done = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* LoginHelp = nullptr;

private:
    dataset::TableComponent& params_;
    SyncLogin accepted_;
};

} // namespace costrel::sync
