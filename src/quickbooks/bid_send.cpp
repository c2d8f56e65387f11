/*
 * Sends the bid summary to QuickBooks as an estimate. Send keeps the context, link and data for
 * one run() call. run() checks and prices the bid, opens one session, settles the customer and
 * asks for confirmation. It then loads the item lists, sends the figures, fixes group lines and
 * gives the group item its description back. Every way out of run() goes through finish(), which
 * builds the status text, shows a box for a failure not yet reported, and closes the dialog unless
 * a customer must still be picked.
 */
#include "quickbooks/bid_send.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/widgets/busy_cursor.h"
#include "quickbooks/bid_figures.h"
#include "quickbooks/box.h"
#include "quickbooks/customer_list_panel.h"
#include "quickbooks/estimate_send.h"
#include "quickbooks/item_lists.h"
#include "quickbooks/quickbooks_link.h"
#include "quickbooks/quickbooks_session.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QStatusBar>

namespace costrel::quickbooks {

namespace {

using widgets::MessageButton;

// Lives for a single run(). description_ is set early in run() and read by every finish() call, so
// the outcome text always names the bid.
class Send {
public:
    explicit Send(BidSendContext& c) : c_(c), link_(*c.Link), data_(*link_.Data) {}

    BidSendOutcome run();

private:
    void dialogStatus(const QString& text)
    {
        // Messages go to the context's status bar, else the customer panel's, else nowhere.
        QStatusBar* bar = c_.StatusBar       ? c_.StatusBar
                          : c_.CustomerPanel ? c_.CustomerPanel->StatusBar
                                             : nullptr;
        if (!bar)
            return;
        bar->showMessage(text);
        // repaint() paints the text now rather than at a later event-loop pass, so each step's
        // message shows while run() keeps working.
        bar->repaint();
    }
    BidSendOutcome finish(BidSendResult result, const QString& reason, bool told);
    bool confirm(const QString& customer);

    BidSendContext& c_;
    QuickBooksLink& link_;
    data::TEstimateData& data_;
    QString description_;
};

bool Send::confirm(const QString& customer)
{
    widgets::MessageRequest question;
    question.text = customer;
    question.caption = QStringLiteral("Please confirm");
    question.icon = widgets::MessageIcon::Question;
    question.buttons = widgets::MessageButtons::OkCancel;
    // Cancel is the default button, so a stray Enter does not send.
    question.defaultButton = MessageButton::Cancel;
    return ShowBox(question) == MessageButton::Ok;
}

// told means a box already explained the failure, so finish() adds none.
BidSendOutcome Send::finish(BidSendResult result, const QString& reason, bool told)
{
    // The dialog closes with the send, so its status bar is gone: the outcome goes to the main
    // window's, and a failure that no box reported gets one.
    BidSendOutcome outcome{result, QString()};
    // A box of several lines gives the status bar its first.
    const QString why =
        reason.isEmpty() ? QStringLiteral("the send stopped") : reason.section(QLatin1Char('\n'), 0, 0);
    // For example, description "Hall" with result NotSent and reason "no QuickBooks session" gives
    // "Hall not sent to QB: no QuickBooks session".
    switch (result) {
    case BidSendResult::Sent:
        outcome.text = description_ + QStringLiteral(" sent to QB");
        break;
    case BidSendResult::SentIncomplete:
        outcome.text = description_ + QStringLiteral(" sent to QB, but ") + why;
        break;
    case BidSendResult::Cancelled:
        outcome.text = description_ + QStringLiteral(" not sent to QB");
        break;
    case BidSendResult::NotSent:
    case BidSendResult::CustomerNeeded:
        outcome.text = description_ + QStringLiteral(" not sent to QB: ") + why;
        break;
    }
    link_.mainStatus(0, outcome.text);
    // Only SentIncomplete, NotSent and CustomerNeeded with told false get a box here.
    if (!told && result != BidSendResult::Sent && result != BidSendResult::Cancelled)
        ShowBox(outcome.text, QStringLiteral("QuickBooks advisory"), widgets::MessageIcon::Error);
    // CustomerNeeded leaves the dialog open so the user can pick from the list just loaded and
    // send again.
    if (result != BidSendResult::CustomerNeeded && c_.CloseDialog)
        c_.CloseDialog();
    return outcome;
}

BidSendOutcome Send::run()
{
    data::MainState& state = *link_.State;
    widgets::BusyCursor busy;
    if (data_.OtherTable.isOpen())
        data_.OtherTable.refresh();
    // The Addendum item goes through MapAddendumType when one is given; otherwise it is used as
    // the mode unchanged.
    const int mode = c_.MapAddendumType ? c_.MapAddendumType(c_.LineItemsSelection) : c_.LineItemsSelection;
    dataset::TableComponent& bids = data_.BidTable;
    description_ =
        bids.isOpen() && bids.currentRow() >= 0 ? bids.text(QStringLiteral("DESC")).trimmed() : QString();
    // Both say why they fail in boxes of their own.
    if (c_.OpenBidSummaryQuietly && !c_.OpenBidSummaryQuietly())
        return finish(BidSendResult::NotSent, QStringLiteral("the bid's other items failed the check"), true);
    // Pricing runs before any QuickBooks access, so a bid that cannot be priced never opens a
    // session.
    if (c_.BuildBidLineList && !c_.BuildBidLineList(mode))
        return finish(BidSendResult::NotSent, QStringLiteral("the bid could not be priced"), true);
    if (c_.FilterOtherItemsToBid)
        c_.FilterOtherItemsToBid();

    EstimateSendInput in;
    in.BidDescription = description_;
    in.BidNumberCaption = bids.currentRow() >= 0 ? bids.text(QStringLiteral("TEXT3")).trimmed() : QString();
    in.BidNumberText = c_.BidNumberText;
    in.date = c_.DatePicker ? c_.DatePicker->date() : state.Today;
    in.otherSortBy = c_.OtherSortBy;
    // The dialog's BidId comes first, then BIDID of BidTable's current record, else 0.
    const data::RecordId bidId = c_.BidId != 0            ? c_.BidId
                                 : bids.currentRow() >= 0 ? bids.integer(QStringLiteral("BIDID"))
                                                          : 0;
    dialogStatus(QStringLiteral("Accessing QuickBooks"));

    QuickBooksSession session(link_);
    // The session stays open for the rest of run(). Any result but Open ends the send, and it is
    // passed as already reported.
    if (session.open(state.QuickBooksSettings.CompanyFile) != SessionOutcome::Open)
        return finish(BidSendResult::NotSent, QStringLiteral("no QuickBooks session"), true);
    in.countryCode = session.countryCode();

    QuickBooksCustomerList* list = c_.CustomerPanel ? &c_.CustomerPanel->list() : nullptr;
    // The manual choice is on only when a panel exists and its check box is checked.
    in.manualCustomer = c_.CustomerPanel && c_.CustomerPanel->ManualQBCustomerSelection->isChecked();
    QString question;
    if (in.manualCustomer) {
        // A missing list, an empty list or no selection all stop with CustomerNeeded. The list is
        // first filled from this session.
        if (!list || list->FullNames.isEmpty() || list->Selected < 0) {
            ShowBox(QStringLiteral("Select a customer:job before exporting the bid"),
                    QStringLiteral("Costrel Works"), widgets::MessageIcon::Error);
            if (list)
                list->LoadQuickBooksCustomerList(&session.manager(), in.countryCode);
            return finish(BidSendResult::CustomerNeeded, QStringLiteral("no QuickBooks customer chosen"),
                          true);
        }
        in.selected = list->Selected;
        // value() gives an empty string for an index outside the list.
        in.selectedFullName = list->FullNames.value(list->Selected);
        in.selectedListId = list->CustomerListIds.value(list->Selected);
        question = QStringLiteral("Send ") + description_ + QStringLiteral(" bid to QuickBooks Customer ") +
                   in.selectedFullName.toUpper() + QStringLiteral("  as an estimate?");
    } else {
        // Without the manual choice, the question names the current NAME of CompanyTable.
        question = QStringLiteral("Send ") + description_ + QStringLiteral(" bid to customer  ") +
                   data_.CompanyTable.text(QStringLiteral("NAME")).trimmed().toUpper() +
                   QStringLiteral("  as an estimate?");
    }
    if (!confirm(question))
        return finish(BidSendResult::Cancelled, QString(), true);

    // Item lists are loaded only after OK, so a cancelled send leaves them untouched.
    LoadQuickBooksItems(link_, in.countryCode, session.manager());
    EstimateSend send(link_, session.manager(), in);
    // The callback captures this. send is local to run(), so Send outlives it.
    send.Status = [this](const QString& text) { dialogStatus(text); };
    const BidFigures figures = ReadBidFigures(data_, bidId, c_.OtherSortBy);
    const bool added = send.SendBidAsEstimate(figures);
    const bool groups = state.QuickBooksSettings.UseGroupItems;
    // Without group items, fixed equals added. With them, the group lines are fixed only after the
    // estimate was added.
    const bool fixed = added && (!groups || send.FixGroupLinesInEstimate());
    // The group item gets its own description back on every way out, failures included.
    const GroupRestore restore = send.RestoreGroupDescription();
    // These dialog messages appear only when the estimate and its group lines both succeeded.
    if (added && fixed) {
        if (restore == GroupRestore::ModifyFailed)
            dialogStatus(QStringLiteral("Failed final group item modify 1"));
        else if (restore == GroupRestore::NoEditSequence)
            dialogStatus(QStringLiteral("Failed final group item modify 2"));
        else
            dialogStatus(QStringLiteral("Success"));
    }
    QString restoreText;
    // A failed restore gets its own box here, and the text "group item G keeps the description
    // ..." is carried into the outcome.
    if (restore != GroupRestore::Done) {
        restoreText = QStringLiteral("group item ") + send.ChosenGroupName +
                      QStringLiteral(" keeps the description \"") + in.BidDescription +
                      QStringLiteral(", per bid ") + in.BidNumberText + QStringLiteral("\"");
        ShowBox(QStringLiteral("Group item ") + send.ChosenGroupName +
                    QStringLiteral(" could not be given back its description \"") +
                    send.ChosenGroupDescription + QStringLiteral("\""),
                QStringLiteral("QuickBooks advisory"), widgets::MessageIcon::Error);
    }
    // The checks go in this order. Not added gives NotSent, with any restore text appended after
    // "; ". Then not fixed gives SentIncomplete. A restore failure alone is SentIncomplete, with
    // told true because its box was shown above.
    if (!added)
        return finish(BidSendResult::NotSent,
                      send.failure() + (restoreText.isEmpty() ? QString() : "; " + restoreText),
                      send.boxShown());
    if (!fixed)
        return finish(BidSendResult::SentIncomplete,
                      QStringLiteral("its group lines were not priced: ") + send.failure(), send.boxShown());
    if (!restoreText.isEmpty())
        return finish(BidSendResult::SentIncomplete, restoreText, true);
    return finish(BidSendResult::Sent, QString(), true);
}

} // namespace

BidSendOutcome ExportBidSummary(BidSendContext& context)
{
    // Without a link, state or data, the default outcome (NotSent, empty text) returns, and
    // nothing is shown or closed.
    if (!context.Link || !context.Link->State || !context.Link->Data)
        return {};
    return Send(context).run();
}

} // namespace costrel::quickbooks
