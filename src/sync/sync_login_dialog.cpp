/*
 * Builds and runs the modal "Sync login" dialog. AskForLogin shows it; DoneClick checks and stores
 * the typed login before accepting, and CancelClick rejects. The accepted login goes back to the
 * caller through accepted_, which is reset each time the dialog is shown. Each button handler runs
 * wrapped in widgets::guarded.
 */
#include "sync/sync_login_dialog.h"

#include "data/table_schema.h"
#include "platform/os/exception_text.h"
#include "platform/os/help_opener.h"
#include "platform/os/os_error.h"
#include "platform/os/secret_box.h"
#include "platform/widgets/buttonless_title.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/message_box.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace costrel::sync {

TSyncLogin::TSyncLogin(dataset::TableComponent& params, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), params_(params)
{
    setObjectName(QStringLiteral("TSyncLogin"));
    setWindowTitle(QStringLiteral("Sync login"));
    auto* grid = new QGridLayout(this);
    UserName = new QLineEdit(this);
    UserName->setObjectName(QStringLiteral("UserName"));
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    // As much as the options record keeps: the name as typed, the password in its protected form.
    UserName->setMaxLength(data::TextFieldWidth(u"params.dbf", "USERNAME"));
    // Limits the typed password to the longest one whose protected form fits SyncPasswordWidth,
    // the same width StoreLogin protects it to.
    Password->setMaxLength(os::SecretBox::longestPassword(os::SecretBox::SyncPasswordWidth));
    grid->addWidget(new QLabel(QStringLiteral("User name"), this), 0, 0);
    grid->addWidget(UserName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Password"), this), 1, 0);
    grid->addWidget(Password, 1, 1);
    auto* buttons = new QHBoxLayout;
    Done = new QPushButton(QStringLiteral("OK"), this);
    Done->setObjectName(QStringLiteral("Done"));
    Done->setToolTip(QStringLiteral("Login for sync access"));
    Done->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setToolTip(QStringLiteral("Cancel sync"));
    LoginHelp = new QPushButton(QStringLiteral("Help"), this);
    LoginHelp->setObjectName(QStringLiteral("LoginHelp"));
    for (QPushButton* b : {Done, Cancel, LoginHelp})
        buttons->addWidget(b);
    grid->addLayout(buttons, 2, 0, 1, 2);
    // No border icons: "OK" or "Cancel" closes it.
    widgets::UseButtonlessTitleBar(*this);
    // Fixed at its natural size, never smaller than its minimum, so the dialog cannot be resized.
    setFixedSize(sizeHint().expandedTo(minimumSize()));
    connect(Done, &QPushButton::clicked, this, widgets::guarded([this] { DoneClick(); }));
    connect(Cancel, &QPushButton::clicked, this, widgets::guarded([this] { CancelClick(); }));
    connect(LoginHelp, &QPushButton::clicked, this, widgets::guarded([this] { LoginHelpClick(); }));
}

bool TSyncLogin::AskForLogin(SyncLogin& login)
{
    if (isVisible()) {
        // Already asking: bring it back and let this press go.
        showNormal();
        raise();
        return false;
    }
    // Cleared first so that a cancel or close leaves nothing of an earlier accepted login to copy
    // out.
    accepted_ = {};
    // Blocks until DoneClick accepts or CancelClick rejects; login is written only when the dialog
    // is accepted.
    if (exec() != QDialog::Accepted)
        return false;
    login = accepted_;
    return true;
}

void TSyncLogin::DoneClick()
{
    // Both entries are trimmed before the check, so leading or trailing spaces neither count
    // toward the 4 characters nor trip the space rule.
    const SyncLogin typed{UserName->text().trimmed(), Password->text().trimmed()};
    const QString refusal = LoginRefusal(typed);
    if (!refusal.isEmpty()) {
        widgets::showMessage(refusal, QStringLiteral("Sync advisory"), widgets::MessageIcon::Error);
        return;
    }
    try {
        // The login is stored before accepting. When the protected password cannot be stored, the
        // error is shown and the dialog stays open for another try.
        StoreLogin(params_, typed);
    } catch (const os::OsError& e) {
        widgets::showMessage(os::exceptionText(e), QStringLiteral("Sync advisory"),
                             widgets::MessageIcon::Error);
        return;
    }
    accepted_ = typed;
    accept();
}

void TSyncLogin::CancelClick()
{
    // Makes exec() in AskForLogin return, and AskForLogin then reports that no login was given.
    reject();
}

void TSyncLogin::LoginHelpClick()
{
    os::openHelpPage(QStringLiteral("Sync_with_cloud.htm"));
}

} // namespace costrel::sync
