/*
 * Builds the setup dialog's e-mail page and keeps its controls in step with the first record of
 * ETable. Load reads that record into the boxes, and the tick-box handlers then write each choice
 * back as soon as it changes and re-run the enable rules. The SMTP host, user, from address and
 * port are data-aware edits bound to ESource. The Outlook path and the password are plain line
 * edits that this page writes itself. Save protects the password, stores it, copies the record
 * into the shared MailSettings and closes the dialog.
 */
#include "setup/email_settings_page.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/dataset/table_component.h"
#include "platform/mail/mail_channel.h"
#include "platform/os/help_opener.h"
#include "platform/os/os_error.h"
#include "platform/os/secret_box.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/message_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace costrel::setup {

namespace {

// Creates an edit owned by parent and bound to field of source, so it shows and edits that column
// of the source's current record without code on this page.
widgets::DBEdit* fieldEdit(QWidget* parent, dataset::DataSource* source, const char* field, const char* name)
{
    auto* edit = new widgets::DBEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDataSource(source);
    edit->setDataField(QString::fromLatin1(field));
    return edit;
}

} // namespace

// Shown on the status bar when Load cannot reveal the stored password.
QString EmailSettingsPage::UnreadablePasswordText()
{
    return QStringLiteral(
        "The stored mail password cannot be read: enter it again on the E-Mail tab of the setup");
}

// Lays the page out in rows: row 0 holds the Outlook tick, row 1 the Outlook group, row 2 the SMTP
// group and row 3 the buttons. The stretch on row 4 keeps them at the top. The QObject parent is
// page, so this object is deleted with that widget.
EmailSettingsPage::EmailSettingsPage(SetupContext context, QWidget* page, QStatusBar* statusBar,
                                     std::function<bool()> isOpen, std::function<void()> close)
    : QObject(page), c_(std::move(context)), statusBar_(statusBar), isOpen_(std::move(isOpen)),
      close_(std::move(close))
{
    dataset::DataSource* source = &c_.Data->ESource;
    auto* layout = new QGridLayout(page);

    useOutlook_ = new QCheckBox(QStringLiteral("Use Microsoft Outlook to send e-mail"), page);
    useOutlook_->setObjectName(QStringLiteral("SelectOutlook"));
    layout->addWidget(useOutlook_, 0, 0, 1, 2);

    outlookGroup_ = new QGroupBox(QStringLiteral("Specify Microsoft Outlook location"), page);
    outlookGroup_->setObjectName(QStringLiteral("OutlookGroup"));
    auto* outlook = new QGridLayout(outlookGroup_);
    path_ = new QLineEdit(outlookGroup_);
    path_->setObjectName(QStringLiteral("OutlookPath"));
    // The path is changed only through Browse, which also stores it.
    path_->setReadOnly(true);
    browse_ = new QPushButton(QStringLiteral("Browse"), outlookGroup_);
    browse_->setObjectName(QStringLiteral("BrowseForOutlook"));
    browse_->setToolTip(QStringLiteral("Locate folder where Outlook is located"));
    outlook->addWidget(path_, 0, 0);
    outlook->addWidget(browse_, 0, 1);
    layout->addWidget(outlookGroup_, 1, 0, 1, 2);

    smtpGroup_ = new QGroupBox(QStringLiteral("Send mail parameters"), page);
    smtpGroup_->setObjectName(QStringLiteral("SendMailParameters"));
    auto* smtp = new QGridLayout(smtpGroup_);
    hostLabel_ = new QLabel(QStringLiteral("SMTP server name"), smtpGroup_);
    host_ = fieldEdit(smtpGroup_, source, "EMAILH", "SmtpHost");
    userLabel_ = new QLabel(QStringLiteral("Mail user ID"), smtpGroup_);
    user_ = fieldEdit(smtpGroup_, source, "EMAILUID", "MailUserId");
    passwordLabel_ = new QLabel(QStringLiteral("Mail password"), smtpGroup_);
    password_ = new QLineEdit(smtpGroup_);
    password_->setObjectName(QStringLiteral("MailPassword"));
    password_->setEchoMode(QLineEdit::Password);
    // The password is kept in its protected form, which is longer than the typed one.
    password_->setMaxLength(os::SecretBox::longestPassword(os::SecretBox::SmtpPasswordWidth));
    fromLabel_ = new QLabel(QStringLiteral("From mail address"), smtpGroup_);
    from_ = fieldEdit(smtpGroup_, source, "EMAILFR", "FromAddress");
    auto* portLabel = new QLabel(QStringLiteral("SMTP port number"), smtpGroup_);
    port_ = fieldEdit(smtpGroup_, source, "EMAILPRT", "SmtpPort");
    port_->setCaption(portLabel->text());
    port_->setRefusesNegative(true);
    useAuth_ = new QCheckBox(QStringLiteral("Use SMTP Authentication"), smtpGroup_);
    useAuth_->setObjectName(QStringLiteral("UseAuth"));
    // Each pair becomes one grid row, with the label in column 0 and the box in column 1, in this
    // order. row ends at 5, so the authentication tick sits under the port box.
    const std::pair<QLabel*, QWidget*> rows[] = {{hostLabel_, host_},
                                                 {userLabel_, user_},
                                                 {passwordLabel_, password_},
                                                 {fromLabel_, from_},
                                                 {portLabel, port_}};
    int row = 0;
    for (const auto& [label, box] : rows) {
        smtp->addWidget(label, row, 0);
        smtp->addWidget(box, row++, 1);
    }
    smtp->addWidget(useAuth_, row, 1);
    layout->addWidget(smtpGroup_, 2, 0, 1, 2);

    auto* save = new QPushButton(QStringLiteral("Save"), page);
    save->setObjectName(QStringLiteral("SaveEMailSettings"));
    save->setToolTip(QStringLiteral("Save settings and close"));
    auto* help = new QPushButton(QStringLiteral("Help"), page);
    help->setObjectName(QStringLiteral("SaveEMailHelp"));
    layout->addWidget(save, 3, 0, Qt::AlignLeft);
    layout->addWidget(help, 3, 1, Qt::AlignLeft);
    layout->setRowStretch(4, 1);

    // toggled also fires on setChecked from code, so Load blocks these signals while it sets the
    // ticks.
    connect(useOutlook_, &QCheckBox::toggled, this, widgets::guarded([this] { SelectOutlookClick(); }));
    connect(useAuth_, &QCheckBox::toggled, this, widgets::guarded([this] { UseAuthClick(); }));
    connect(browse_, &QPushButton::clicked, this, widgets::guarded([this] { BrowseForOutlookClick(); }));
    connect(save, &QPushButton::clicked, this, widgets::guarded([this] { SaveEMailSettingsClick(); }));
    connect(help, &QPushButton::clicked, this, widgets::guarded([this] { SaveEMailHelpClick(); }));
}

QList<QWidget*> EmailSettingsPage::editableControls() const
{
    return {path_, host_, user_, password_, from_, port_};
}

// Opens the table if needed and reads its first record.
void EmailSettingsPage::Load()
{
    dataset::TableComponent& table = c_.Data->ETable;
    if (!table.isOpen())
        table.open();
    table.first();
    {
        // Without the blockers, setting each tick would run its handler, which writes the field
        // back and applies the enable rules before the other tick has its stored value.
        const QSignalBlocker outlookBlock(useOutlook_), authBlock(useAuth_);
        useAuth_->setChecked(table.boolean(QStringLiteral("EMAILUA")));
        useOutlook_->setChecked(table.boolean(QStringLiteral("EMAILUO")));
    }
    path_->setText(table.text(QStringLiteral("EMAILPT")).trimmed());
    // reveal reports a failure through stored.failed rather than by throwing. The box is still
    // filled and the status bar explains that the password must be typed again.
    const os::SecretBox::Revealed stored = os::SecretBox().reveal(table.text(QStringLiteral("EMAILPW")));
    password_->setText(stored.password.trimmed());
    if (stored.failed)
        statusBar_->showMessage(UnreadablePasswordText());
    // Both choices are written back as the boxes show them: a field never set (blank in a new record)
    // reads as unticked and is stored so. The enable rules follow, since a write of the record
    // enables its boxes again.
    storeLogical(QStringLiteral("EMAILUO"), useOutlook_->isChecked());
    storeLogical(QStringLiteral("EMAILUA"), useAuth_->isChecked());
    applyEnableRules();
}

// Ticking Outlook enables only the Outlook group and disables the SMTP controls. The login boxes
// need authentication ticked and Outlook off, so Outlook ticked with authentication ticked still
// disables the user and password.
void EmailSettingsPage::applyEnableRules()
{
    const bool outlook = useOutlook_->isChecked();
    outlookGroup_->setEnabled(outlook);
    path_->setEnabled(outlook);
    browse_->setEnabled(outlook);
    smtpGroup_->setEnabled(!outlook);
    for (QWidget* control : std::initializer_list<QWidget*>{hostLabel_, host_, fromLabel_, from_, useAuth_})
        control->setEnabled(!outlook);
    const bool login = useAuth_->isChecked() && !outlook;
    for (QWidget* control : std::initializer_list<QWidget*>{userLabel_, user_, passwordLabel_, password_})
        control->setEnabled(login);
}

// Writes one logical field of the current record at once. It does nothing when the table is
// closed.
void EmailSettingsPage::storeLogical(const QString& field, bool value)
{
    dataset::TableComponent& table = c_.Data->ETable;
    if (!table.isOpen())
        return;
    table.edit();
    table.setBoolean(field, value);
    table.post();
}

// Goes on to UseAuthClick because the Outlook choice changes whether the login boxes are enabled.
// That call also stores EMAILUA.
void EmailSettingsPage::SelectOutlookClick()
{
    if (!isOpen_())
        return;
    applyEnableRules();
    storeLogical(QStringLiteral("EMAILUO"), useOutlook_->isChecked());
    UseAuthClick();
}

void EmailSettingsPage::UseAuthClick()
{
    if (!isOpen_())
        return;
    applyEnableRules();
    storeLogical(QStringLiteral("EMAILUA"), useAuth_->isChecked());
}

// An empty result (the dialog cancelled) changes nothing. Otherwise the path goes into the record
// and also straight into MailSettings, since Save does not copy it.
void EmailSettingsPage::BrowseForOutlookClick()
{
    const QString chosen =
        widgets::getOpenFileName(outlookGroup_->window(), QStringLiteral("Microsoft Outlook"), path_->text(),
                                 QStringLiteral("exe (*)"));
    if (chosen.isEmpty())
        return;
    path_->setText(chosen);
    dataset::TableComponent& table = c_.Data->ETable;
    if (table.isOpen()) {
        table.edit();
        table.setText(QStringLiteral("EMAILPT"), chosen);
        table.post();
        table.refresh();
    }
    c_.State->MailSettings.EMAILPT = chosen;
}

bool EmailSettingsPage::SaveEMailSettingsClick()
{
    dataset::TableComponent& table = c_.Data->ETable;
    // A port that takeTyped refuses, or a closed table, stops the save before anything is written.
    if (!table.isOpen() || !port_->takeTyped())
        return false;
    // The password is protected before anything is posted, so a refusal loses nothing typed.
    QString protectedPassword;
    // If protect throws OsError, its text is shown and false is returned before the record is
    // edited.
    try {
        protectedPassword = os::SecretBox().protect(password_->text(), os::SecretBox::SmtpPasswordWidth);
    } catch (const os::OsError& error) {
        widgets::showMessage(error.text(), QStringLiteral("Mail password"), widgets::MessageIcon::Error);
        return false;
    }
    table.edit();
    table.setText(QStringLiteral("EMAILPW"), protectedPassword);
    table.post();
    // The record is refreshed after the post so that the reads below see the stored values.
    table.refresh();

    // Host, user, from, login and port come from the record, while the password and both ticks
    // come from the controls. PasswordUnreadable is cleared because a password has just been
    // stored.
    data::MailChoices& m = c_.State->MailSettings;
    m.Host = table.text(QStringLiteral("EMAILH"));
    m.UserId = table.text(QStringLiteral("EMAILUID")).trimmed();
    m.Password = password_->text().trimmed();
    m.PasswordUnreadable = false;
    m.From = table.text(QStringLiteral("EMAILFR"));
    m.LogIn = table.text(QStringLiteral("EMAILLI"));
    m.Port = static_cast<int>(table.integer(QStringLiteral("EMAILPRT")));
    m.EMAILUA = useAuth_->isChecked();
    m.EMAILUO = useOutlook_->isChecked();
    statusBar_->clearMessage();
    // close_ may be empty, in which case the dialog stays open although true is returned.
    if (close_)
        close_();
    return true;
}

void EmailSettingsPage::SaveEMailHelpClick()
{
    os::openHelpPage(QStringLiteral("Email_config.htm"));
}

} // namespace costrel::setup
