#pragma once

// "Send bid via E-Mail": the bid document as a PDF attachment to the current customer, through the
// channel the e-mail settings choose.

#include "platform/mail/mail_channel.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace costrel::data {
struct MainState;
struct MailChoices;
class TEstimateData;
} // namespace costrel::data

namespace costrel::reports {

struct CustomerAddresses {
    QString contact1, email1, contact2, email2;
};

// The outcome of writing the bid document's PDF. `reported`: the refusal was already shown in a box
// (a layout out of bounds, a bid whose items failed validation), so the dialog adds nothing.
struct PdfExport {
    bool ok = false;
    bool reported = false;
    QString error;
};
// Writes the current bid's document to `path`.
using BidPdfExporter = std::function<PdfExport(const QString& path)>;

// What the dialog reads of the main window.
struct SendEmailContext {
    data::MainState* State = nullptr; // MailSettings and OwnCompanyName
    std::function<QString()> BidTitle;
    std::function<CustomerAddresses()> Customer;
    BidPdfExporter ExportPdf;
    // The channel the settings choose; MailChannelFor unless a test gives another.
    std::function<std::unique_ptr<mail::MailChannel>(const data::MailChoices&)> MakeChannel;
};

// The main window's: the title of BidTable's current bid and the current customer's two addresses of
// CompanyTable, as they are when the dialog asks.
SendEmailContext SendEmailContextFor(data::MainState& state, data::TEstimateData& data,
                                     BidPdfExporter exportPdf);

// SMTP, or the desktop's mail program when the settings say so.
std::unique_ptr<mail::MailChannel> MailChannelFor(const data::MailChoices& settings);

// "<a>;<b>" as the status bar shows the recipients; empty for none.
QString JoinRecipients(const QStringList& recipients);

class TSendEmail : public QDialog {
    Q_OBJECT

public:
    explicit TSendEmail(SendEmailContext context, QWidget* parent = nullptr);
    ~TSendEmail() override;

    // Opens the dialog (modeless) on the current bid and customer and prepares the mail channel; an
    // open dialog is only brought back. The Bid document tab calls this.
    void ShowDialog(int helpLevel, bool useAlternate);

    void SendEMailAttachmentClick();
    void LoadRecipients();
    void AddNameClick();
    void ClearRecipsClick();
    void HelpClick();

    bool isOpen() const { return open_; }
    QStringList recipients() const;
    QString leftStatus() const;
    QString rightStatus() const;

    static const QString PlaceholderAddress;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc hides the dialog without a close event; it closes it all the same.
    void done(int result) override;

private:
    void ShowEmailStatus(const QString& left, const QString& right);
    void FormDestroy();
    // Runs a connect or a send as long work: the window paints, Cancel stops it.
    mail::MailStatus runWithCancel(const std::function<mail::MailStatus()>& step);

    SendEmailContext c_;
    bool open_ = false;
    bool sending_ = false;
    QString attachmentName_;
    std::unique_ptr<mail::MailChannel> channel_;
    // The last send went out whole but the server never confirmed it.
    bool lastSendUnconfirmed_ = false;

    QCheckBox *first_ = nullptr, *second_ = nullptr;
    QLabel *firstAddress_ = nullptr, *secondAddress_ = nullptr;
    QListWidget* toList_ = nullptr;
    QLineEdit *attachment_ = nullptr, *subject_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
    QPushButton *add_ = nullptr, *send_ = nullptr, *cancel_ = nullptr;
    QWidget* recipientsGroup_ = nullptr;
    QLabel *panel0_ = nullptr, *panel1_ = nullptr;
};

} // namespace costrel::reports
