/*
 * Implements the dialog that mails the bid PDF: ShowDialog fills the subject, attachment name and
 * recipient list from the context's callbacks, then creates the channel and runs its prepare step.
 * SendEMailAttachmentClick exports the PDF into the attachment folder, collects the non-blank
 * recipients and asks before resending an unconfirmed message. It then sends through the channel
 * under runWithCancel. open_ and sending_ together decide when the channel is released: a close
 * during a send only clears open_, and the send path drops the channel once the send returns.
 */
#include "reports/send_email.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/dataset/table_component.h"
#include "platform/mail/desktop_mail_channel.h"
#include "platform/mail/smtp_channel.h"
#include "platform/os/help_opener.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/message_box.h"
#include "reports/bid_attachment.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace costrel::reports {

const QString TSendEmail::PlaceholderAddress = QStringLiteral("name@example.com");

// The process table and starter are function statics, shared by every desktop channel made and
// alive for the whole program; for SMTP the settings are copied and only the host is trimmed.
std::unique_ptr<mail::MailChannel> MailChannelFor(const data::MailChoices& settings)
{
    if (settings.EMAILUO) {
        static mail::SystemProcessTable processes;
        static mail::SystemProgramStarter starter;
        return std::make_unique<mail::DesktopMailChannel>(settings.EMAILPT, processes, starter);
    }
    mail::SmtpSettings smtp;
    smtp.host = settings.Host.trimmed();
    smtp.port = settings.Port;
    smtp.useAuthentication = settings.EMAILUA;
    smtp.user = settings.UserId;
    smtp.password = settings.Password;
    return std::make_unique<mail::SmtpChannel>(smtp);
}

// The lambdas capture data by reference and read the tables on each call, so data must outlive the
// context; a closed or empty table yields an empty title or empty addresses.
SendEmailContext SendEmailContextFor(data::MainState& state, data::TEstimateData& data,
                                     BidPdfExporter exportPdf)
{
    SendEmailContext context;
    context.State = &state;
    context.BidTitle = [&data] {
        dataset::TableComponent& bids = data.BidTable;
        return bids.isOpen() && !bids.isEmpty() ? bids.text(QStringLiteral("TITLE")) : QString();
    };
    context.Customer = [&data] {
        dataset::TableComponent& customers = data.CompanyTable;
        if (!customers.isOpen() || customers.isEmpty())
            return CustomerAddresses{};
        return CustomerAddresses{
            customers.text(QStringLiteral("CONTACT1")), customers.text(QStringLiteral("EMAIL1")),
            customers.text(QStringLiteral("CONTACT2")), customers.text(QStringLiteral("EMAIL2"))};
    };
    context.ExportPdf = std::move(exportPdf);
    return context;
}

// Example: {"a@x", "b@y"} gives "<a@x>;<b@y>"; an empty list joins to an empty string.
QString JoinRecipients(const QStringList& recipients)
{
    QStringList bracketed;
    for (const QString& address : recipients)
        bracketed << u'<' + address + u'>';
    return bracketed.join(u';');
}

TSendEmail::TSendEmail(SendEmailContext context, QWidget* parent) : QDialog(parent), c_(std::move(context))
{
    // A context without a channel factory falls back to MailChannelFor.
    if (!c_.MakeChannel)
        c_.MakeChannel = MailChannelFor;
    setObjectName(QStringLiteral("TSendEmail"));
    setWindowTitle(QStringLiteral("Send bid via E-Mail"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(false);

    auto* layout = new QGridLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Choose recipients"), this);
    group->setObjectName(QStringLiteral("RecipientsGroup"));
    recipientsGroup_ = group;
    auto* groupLayout = new QGridLayout(group);
    first_ = new QCheckBox(group);
    first_->setObjectName(QStringLiteral("FirstRecipient"));
    second_ = new QCheckBox(group);
    second_->setObjectName(QStringLiteral("SecondRecipient"));
    firstAddress_ = new QLabel(group);
    secondAddress_ = new QLabel(group);
    groupLayout->addWidget(first_, 0, 0);
    groupLayout->addWidget(firstAddress_, 0, 1);
    groupLayout->addWidget(second_, 1, 0);
    groupLayout->addWidget(secondAddress_, 1, 1);
    layout->addWidget(group, 0, 0, 1, 3);

    layout->addWidget(new QLabel(QStringLiteral("Recipients:"), this), 1, 0);
    toList_ = new QListWidget(this);
    toList_->setObjectName(QStringLiteral("ToList"));
    layout->addWidget(toList_, 2, 0, 2, 2);
    add_ = new QPushButton(QStringLiteral("Add    recipient"), this);
    add_->setObjectName(QStringLiteral("AddName"));
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("ClearRecips"));
    clear->setToolTip(QStringLiteral("Remove all recipients"));
    layout->addWidget(add_, 2, 2);
    layout->addWidget(clear, 3, 2);

    layout->addWidget(new QLabel(QStringLiteral("E-Mail attachment:"), this), 4, 0);
    attachment_ = new QLineEdit(this);
    attachment_->setObjectName(QStringLiteral("Attachment"));
    attachment_->setReadOnly(true);
    layout->addWidget(attachment_, 4, 1, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Subject:"), this), 5, 0);
    subject_ = new QLineEdit(this);
    subject_->setObjectName(QStringLiteral("Subject"));
    layout->addWidget(subject_, 5, 1, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Message:"), this), 6, 0);
    message_ = new QPlainTextEdit(this);
    message_->setObjectName(QStringLiteral("Message"));
    message_->setTabChangesFocus(false);
    message_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(message_, 7, 0, 1, 3);
    send_ = new QPushButton(QStringLiteral("Send E-Mail"), this);
    send_->setObjectName(QStringLiteral("SendEMailAttachment"));
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("Help"));
    // Shown only while a connect or a send runs.
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("CancelMail"));
    cancel_->hide();
    layout->addWidget(send_, 8, 0);
    layout->addWidget(cancel_, 8, 1, Qt::AlignLeft);
    layout->addWidget(help, 8, 2);

    // The status row: the step, and its outcome or error. A long error wraps onto more lines rather
    // than widening the dialog.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    panel0_ = new QLabel(bar);
    panel0_->setObjectName(QStringLiteral("StatusLeft"));
    panel0_->setFixedWidth(100);
    panel0_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    panel1_ = new QLabel(bar);
    panel1_->setObjectName(QStringLiteral("StatusRight"));
    panel1_->setWordWrap(true);
    panel1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // An ignored horizontal size hint lets the label wrap to the space it is given instead of
    // asking for more width.
    panel1_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (QLabel* panel : {panel0_, panel1_})
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    row->addWidget(panel0_);
    row->addWidget(panel1_, 1);
    layout->addWidget(bar, 9, 0, 1, 3);

    // Clicking either box rebuilds the whole list from the customer's addresses, so hand-added or
    // edited lines are lost.
    connect(first_, &QCheckBox::clicked, this, widgets::guarded([this] { LoadRecipients(); }));
    connect(second_, &QCheckBox::clicked, this, widgets::guarded([this] { LoadRecipients(); }));
    connect(add_, &QPushButton::clicked, this, widgets::guarded([this] { AddNameClick(); }));
    connect(clear, &QPushButton::clicked, this, widgets::guarded([this] { ClearRecipsClick(); }));
    connect(send_, &QPushButton::clicked, this, widgets::guarded([this] { SendEMailAttachmentClick(); }));
    connect(help, &QPushButton::clicked, this, widgets::guarded([this] { HelpClick(); }));
    // setChecked does not emit clicked, and ShowDialog sets both boxes again anyway.
    first_->setChecked(true);
}

TSendEmail::~TSendEmail()
{
    // Marks the dialog closed; the channel itself goes with the member when the object is
    // destroyed.
    FormDestroy();
}

void TSendEmail::ShowEmailStatus(const QString& left, const QString& right)
{
    panel0_->setText(left);
    panel1_->setText(right);
    // repaint paints at once, so the text shows even while a blocking connect or send follows.
    panel0_->repaint();
    panel1_->repaint();
}

QString TSendEmail::leftStatus() const
{
    return panel0_->text();
}

QString TSendEmail::rightStatus() const
{
    return panel1_->text();
}

void TSendEmail::ShowDialog(int helpLevel, bool useAlternate)
{
    // Called again while open, or while a send still runs after a close, the dialog keeps its
    // fields, list and channel and is only shown and restored from minimized.
    if (open_ || sending_) {
        // Closed while the mail program was being watched: it comes back as it was.
        open_ = true;
        show();
        setWindowState(windowState() & ~Qt::WindowMinimized);
        return;
    }
    // The busy cursor lasts until ShowDialog returns.
    widgets::BusyCursor busy;
    open_ = true;
    // useAlternate selects the customer's second address instead of the first.
    first_->setChecked(!useAlternate);
    second_->setChecked(useAlternate);

    const QString title = c_.BidTitle ? c_.BidTitle() : QString();
    // Subject and attachment name both come from the bid title, empty when there is no current
    // bid.
    subject_->setText(BidDocumentName(title));
    attachmentName_ = BidAttachmentName(title);
    // Help level 0 shows the hints; any other level clears the tooltips.
    const bool hints = helpLevel == 0;
    recipientsGroup_->setToolTip(
        hints ? QStringLiteral("Recipients from the currently selected customer. Edit "
                               "customer contacts and email addresses under the Customers tab.")
              : QString());
    add_->setToolTip(
        hints ? QStringLiteral("Click to add a space for another e-mail recipient.\nThen edit at left.")
              : QString());
    toList_->setToolTip(hints ? QStringLiteral("Recipients") : QString());
    subject_->setToolTip(hints ? QStringLiteral("Subject") : QString());
    message_->setToolTip(hints ? QStringLiteral("Message") : QString());
    message_->setPlainText(attachmentName_ + QStringLiteral(" is attached"));
    QString folderError;
    const QString folder = MailAttachmentFolder(&folderError);
    // With no folder the attachment field stays blank; the folder error is shown after the prepare
    // step so it is not overwritten.
    attachment_->setText(folder.isEmpty() ? QString() : folder + u'/' + attachmentName_);
    // Runs after open_ is set, since LoadRecipients returns early on a closed dialog.
    LoadRecipients();

    const data::MailChoices& settings = c_.State->MailSettings;
    // Shown before the connect, so that the connect can be watched and cancelled.
    show();
    if (!settings.EMAILUO)
        ShowEmailStatus(QString(), QStringLiteral("Connecting to server"));
    // Each fresh open gets a new channel, since FormDestroy released the previous one; a new
    // channel has no unconfirmed send.
    channel_ = c_.MakeChannel(settings);
    lastSendUnconfirmed_ = false;
    const mail::MailStatus status = runWithCancel([this] { return channel_->prepare(); });
    // Later calls overwrite the right panel, so a password or folder error replaces the prepare
    // outcome, and a folder error wins over both.
    ShowEmailStatus(status.left, status.right);
    // The password notice applies only to SMTP with authentication.
    if (!settings.EMAILUO && settings.EMAILUA && settings.PasswordUnreadable)
        ShowEmailStatus(QString(), mail::unreadablePasswordText());
    if (!folderError.isEmpty())
        ShowEmailStatus(QString(), folderError);
    show();
}

void TSendEmail::LoadRecipients()
{
    if (!open_)
        return;
    // Without a Customer callback both labels show only the two-space separator.
    const CustomerAddresses customer = c_.Customer ? c_.Customer() : CustomerAddresses{};
    // Example: contact "Ann " and email " a@x" show as "Ann  a@x".
    firstAddress_->setText(customer.contact1.trimmed() + QStringLiteral("  ") + customer.email1.trimmed());
    secondAddress_->setText(customer.contact2.trimmed() + QStringLiteral("  ") + customer.email2.trimmed());
    toList_->clear();
    auto addLine = [this](const QString& address) {
        auto* item = new QListWidgetItem(address.trimmed(), toList_);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    };
    // A checked box adds its line even when the address is empty; recipients() drops blank lines
    // at send time.
    if (first_->isChecked())
        addLine(customer.email1);
    if (second_->isChecked())
        addLine(customer.email2);
}

void TSendEmail::AddNameClick()
{
    // The new line opens in the editor at once; recipients() drops only blank lines, so an
    // unedited placeholder stays in the list.
    auto* item = new QListWidgetItem(PlaceholderAddress, toList_);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    toList_->setCurrentItem(item);
    toList_->editItem(item);
}

void TSendEmail::ClearRecipsClick()
{
    toList_->clear();
}

void TSendEmail::HelpClick()
{
    os::openHelpPage(QStringLiteral("Send_bid_by_email.htm"));
}

QStringList TSendEmail::recipients() const
{
    // Blank lines (a customer without a second address) are left out rather than sent.
    QStringList out;
    for (int row = 0; row < toList_->count(); ++row) {
        const QString address = toList_->item(row)->text().trimmed();
        if (!address.isEmpty())
            out << address;
    }
    return out;
}

void TSendEmail::SendEMailAttachmentClick()
{
    // Order: attachment folder, PDF export, recipients, resend question, then the send; the PDF is
    // written before the recipient check.
    widgets::BusyCursor busy;
    QString folderError;
    const QString folder = MailAttachmentFolder(&folderError);
    if (folder.isEmpty()) {
        ShowEmailStatus(QStringLiteral("PDF export failed "), folderError);
        return;
    }
    const QString path = folder + u'/' + attachmentName_;
    // Without an exporter the failure is unreported, so its text is shown here.
    const PdfExport written =
        c_.ExportPdf ? c_.ExportPdf(path) : PdfExport{false, false, QStringLiteral("No bid document")};
    if (!written.ok) {
        if (!written.reported)
            ShowEmailStatus(QStringLiteral("PDF export failed "), written.error);
        return;
    }
    // The field now shows the exact path that is attached.
    attachment_->setText(path);

    const QStringList to = recipients();
    if (to.isEmpty()) {
        ShowEmailStatus(QString(), QStringLiteral("No mailing address"));
        return;
    }
    mail::MailMessage message;
    message.senderName = c_.State->OwnCompanyName.trimmed();
    message.from = c_.State->MailSettings.From.trimmed();
    message.to = to;
    message.subject = subject_->text();
    message.body = message_->toPlainText();
    message.attachmentPath = path;
    widgets::MessageRequest again;
    again.text =
        QStringLiteral("The mail server did not confirm the last message it received, so it may have "
                       "been delivered. Send it again?");
    again.caption = QStringLiteral("Send bid via E-Mail");
    again.icon = widgets::MessageIcon::Question;
    again.buttons = widgets::MessageButtons::YesNo;
    again.defaultButton = widgets::MessageButton::No;
    // The question comes only after an unconfirmed send; No, the default, returns without sending
    // and keeps the flag set.
    if (lastSendUnconfirmed_ && widgets::showMessage(again) != widgets::MessageButton::Yes)
        return;
    ShowEmailStatus(QStringLiteral("Sending mail to "), JoinRecipients(to));
    // A channel released after a send that outlived a close is made again here, without a prepare
    // step.
    if (!channel_)
        channel_ = c_.MakeChannel(c_.State->MailSettings);
    // The desktop's mail program is watched while the window goes on: no second send meanwhile, and
    // a close keeps the channel until the send returns.
    mail::MailStatus status;
    {
        // The rollback returns sending_ to false and the guard re-enables Send when the block
        // ends, also when send throws.
        const QScopedValueRollback sending(sending_, true);
        send_->setEnabled(false);
        const QScopeGuard enableSend([this] { send_->setEnabled(true); });
        status = runWithCancel([&] { return channel_->send(message); });
        // Sent straight to a server, the document is in the message or not at all: its file goes. A
        // mail program may read it later; what it leaves is removed at a later start.
        if (!channel_->readsAttachmentLater())
            QFile::remove(path);
    }
    // Only a failed send can be unconfirmed; any other outcome clears the flag.
    lastSendUnconfirmed_ = !status.ok && status.unconfirmed;
    ShowEmailStatus(status.left, status.right);
    // Closed during the send, FormDestroy kept the channel because sending_ was set; it is
    // released here.
    if (!open_)
        channel_.reset();
}

// The cancel button belongs to the long work only for this step; the progress hook is taken off
// the channel once the step returns.
mail::MailStatus TSendEmail::runWithCancel(const std::function<mail::MailStatus()>& step)
{
    widgets::LongWorkOptions options;
    options.cancelButton = cancel_;
    widgets::LongWork work(options);
    channel_->setProgress(work.progress());
    const mail::MailStatus status = step();
    channel_->setProgress({});
    return status;
}

// Closing, Esc and destruction all pass through FormDestroy; its open_ check makes the repeat
// calls do nothing.
void TSendEmail::closeEvent(QCloseEvent* event)
{
    FormDestroy();
    QDialog::closeEvent(event);
}

void TSendEmail::done(int result)
{
    FormDestroy();
    QDialog::done(result);
}

void TSendEmail::FormDestroy()
{
    // Returns at once if already closed, so a second call does nothing.
    if (!open_)
        return;
    open_ = false;
    // During a send the channel stays; SendEMailAttachmentClick drops it after the send returns.
    if (!sending_)
        channel_.reset();
}

} // namespace costrel::reports
