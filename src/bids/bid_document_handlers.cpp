// The Bid document tab's buttons, the template switch, the addendum and its boxes, and the date.
#include "bids/bid_document_page.h"

#include "bids/bid_document_rules.h"
#include "bids/estimate_summaries.h"
#include "data/change_tracking.h"
#include "data/estimate_data.h"
#include "platform/dataset/table_component.h"
#include "platform/money/cents.h"
#include "platform/widgets/db_memo.h"
#include "platform/widgets/radio_group.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>

namespace costrel::bids {

namespace {

using dataset::TableComponent;

// The texts a template gives a bid, in the order they are copied.
const char* const TemplateTexts[] = {"TEXT1", "TEXT2", "TEXT3", "TEXT4", "TEXT5", "TEXT6",
                                     "TEXT7", "TERMS", "SIG1",  "SIG2",  "TITLE"};

} // namespace

// Works out which template row the pick names and, only when it is a different template, gives the
// bid that template's id, texts and look. A name the template table cannot locate changes nothing.
void BidDocumentPage::TemplateSelectorClick()
{
    if (!hasBid())
        return;
    TableComponent& templates = ctx_.Data->BidFormatTable;
    const QString name = TemplateSelector->currentText();
    // Read before the locate below moves the template table, so this is the template the view
    // stood on. It is 0 when the table is closed or empty.
    const std::int64_t previous =
        templates.isOpen() && !templates.isEmpty() ? templates.integer(QStringLiteral("BIDFID2")) : 0;
    if (!templates.isOpen() || !templates.locate(QStringLiteral("DESC"), name))
        return;
    const std::int64_t chosen = templates.integer(QStringLiteral("BIDFID2"));
    // Picking the template already shown returns here, so the bid's edited texts are not
    // overwritten by ResetDefaultTextClick.
    if (chosen == previous)
        return;
    storeBidField("BIDFID", QVariant::fromValue<qint64>(chosen), true);
    // Must come after the locate: the texts and the look are read from the template row it moved
    // to.
    ResetDefaultTextClick();
    applyTemplateLook();
    if (ctx_.State) {
        ctx_.State->ShowStatusText(0, QString());
        ctx_.State->ShowStatusText(1, QStringLiteral("Switched to ") + name + QStringLiteral(" template"));
    }
}

// Copies each of the TemplateTexts fields from the template table's current row onto the bid in
// one edit and post. It is noted first so the change is tracked.
void BidDocumentPage::ResetDefaultTextClick()
{
    if (!hasBid())
        return;
    const TableComponent& templates = ctx_.Data->BidFormatTable;
    if (!templates.isOpen() || templates.isEmpty())
        return;
    TableComponent& bid = ctx_.Data->BidTable;
    noteBid();
    bid.edit();
    for (const char* field : TemplateTexts)
        bid.setText(QString::fromLatin1(field), templates.text(QString::fromLatin1(field)));
    bid.post();
}

// Collects the settings for a preview or print run. It returns nullopt when there is no bid or
// when the pricing callback reports failure. The addendum choice is read after a repair: an index
// of -1 or 4 is reset to 0 ("None").
std::optional<BidDocumentRun> BidDocumentPage::PrepareRun(bool preview)
{
    if (!hasBid())
        return std::nullopt;
    if (LineItemsSelection->itemIndex() < 0 || LineItemsSelection->itemIndex() > 3)
        LineItemsSelection->setItemIndex(0);
    const int choice = LineItemsSelection->itemIndex();
    // Column titles 4 and 5 of the estimate grid name the section and location. An empty title, or
    // no title callback, gives the fallback text.
    auto caption = [this](int column, const char* fallback) {
        const QString title = ctx_.EstimateGridTitle ? ctx_.EstimateGridTitle(column) : QString();
        return title.isEmpty() ? QString::fromLatin1(fallback) : title;
    };
    BidDocumentRun run;
    run.preview = preview;
    run.sectionCaption = caption(4, "Section");
    run.locationCaption = caption(5, "Location");
    run.lineItemMode = MapAddendumType(choice);
    run.includeUnits = IncludeUnitLengths->isChecked();
    // The bid is priced (and its line list built) before it is laid out.
    if (ctx_.PriceBid) {
        const std::optional<QStringList> lines =
            ctx_.PriceBid(run.lineItemMode, run.sectionCaption, run.locationCaption, run.includeUnits);
        if (!lines)
            return std::nullopt;
        run.lineList = *lines;
    }
    data::TEstimateData& d = *ctx_.Data;
    const TableComponent& params = d.ParamsTable;
    // COUNT1 of the parameters row is the page format. It is 0 when that table is closed or empty.
    run.pageFormat =
        params.isOpen() && !params.isEmpty() ? static_cast<int>(params.integer(QStringLiteral("COUNT1"))) : 0;
    // Refreshed after the pricing step, before the templates are prepared and the bid's id is
    // read.
    d.BidTable.refresh();
    if (ctx_.PrepareTemplates)
        ctx_.PrepareTemplates();
    run.bidId = currentBidId();
    run.documentDate = DatePicker->date();
    run.putTotalsInDesc = PutTotalsInDesc->isChecked();
    return run;
}

// The addendum choice is stored only after a run the callback reports as done. No run, no callback
// or a false result stores nothing.
void BidDocumentPage::runDocument(bool preview)
{
    const std::optional<BidDocumentRun> run = PrepareRun(preview);
    if (!run || !ctx_.RunDocument || !ctx_.RunDocument(*run))
        return;
    storeBidField("BDPF", LineItemsSelection->itemIndex(), true);
}

void BidDocumentPage::BidPreviewClick()
{
    runDocument(true);
}

void BidDocumentPage::BidPrintClick()
{
    runDocument(false);
}

// The status text depends on the EMAILUO mail setting and is cleared once OpenEmail returns. The
// addendum choice is then stored whatever the mail step did.
void BidDocumentPage::CallSendEMailClick()
{
    if (!hasBid())
        return;
    const bool outlook = ctx_.State && ctx_.State->MailSettings.EMAILUO;
    if (ctx_.State)
        ctx_.State->ShowStatusText(1, outlook ? QStringLiteral("Accessing Microsoft Outlook")
                                              : QStringLiteral("Connecting to SMTP server"));
    if (ctx_.OpenEmail)
        ctx_.OpenEmail();
    if (ctx_.State)
        ctx_.State->ShowStatusText(1, QString());
    storeBidField("BDPF", LineItemsSelection->itemIndex(), true);
}

// Units and lengths apply only to choice 1, "Estimate details". The enable state follows the
// choice even while RefreshBidDocument sets it, but only a user's click is stored.
void BidDocumentPage::LineItemsSelectionClick()
{
    IncludeUnitLengths->setEnabled(LineItemsSelection->itemIndex() == 1);
    if (!userChoice())
        return;
    // The user's choice is an edit of the bid like any other: noted, so it is stamped and synced.
    storeBidField("BDPF", LineItemsSelection->itemIndex(), true);
}

bool BidDocumentPage::userChoice() const
{
    // The start sets the boxes from the current bid before it tracks changes: that is no choice.
    return !settingControls_ && ctx_.State && ctx_.State->DatabaseOpen && ctx_.State->TrackingOn;
}

// The bid's NEW field holds this box.
void BidDocumentPage::PutTotalsInDescClick()
{
    if (userChoice())
        storeBidField("NEW", PutTotalsInDesc->isChecked(), true);
}

// The bid's S4 field holds this box.
void BidDocumentPage::PutEstimateSummaryInDescClick()
{
    if (userChoice())
        storeBidField("S4", PutEstimateSummaryInDesc->isChecked(), true);
}

// Days may be negative: -1 moves the picker back a day. Only the picker changes here; the bid's
// DATE field is not written.
void BidDocumentPage::DateUpDownClick(int days)
{
    DatePicker->setDate(DatePicker->date().addDays(days));
    DatePicker->repaint();
}

// The bid number dialog opens only after startup, with the database open and a current bid.
void BidDocumentPage::DBEdit23DblClick()
{
    if (ctx_.State && ctx_.State->StartupDone && ctx_.State->DatabaseOpen && hasBid() &&
        ctx_.OpenBidNumberDialog)
        ctx_.OpenBidNumberDialog();
}

void BidDocumentPage::SetupBidFormatClick()
{
    if (ctx_.OpenTemplateEditor)
        ctx_.OpenTemplateEditor();
}

// Focus goes to the long description first, then the clipboard text is inserted at its cursor.
void BidDocumentPage::PasteClipboardClick()
{
    if (!hasBid())
        return;
    DBMemo1->setFocus();
    DBMemo1->insertPlainText(QApplication::clipboard()->text());
}

void BidDocumentPage::AddTextClick()
{
    if (hasBid() && ctx_.OpenAddNotes)
        ctx_.OpenAddNotes(currentBidId());
}

// Prices the bid afresh, gathers its estimates' summaries and markup, and rewrites PDESC from its
// current text plus those figures. A failed pricing returns before anything is read or written.
void BidDocumentPage::AddEstimateDescClick()
{
    if (!hasBid())
        return;
    data::TEstimateData& d = *ctx_.Data;
    const int mode = MapAddendumType(LineItemsSelection->itemIndex());
    // The links' and the bid's figures are those of a fresh pricing.
    if (ctx_.PriceBid && !ctx_.PriceBid(mode, QStringLiteral("Section"), QStringLiteral("Location"),
                                        IncludeUnitLengths->isChecked()))
        return;
    const std::int64_t bidId = currentBidId();
    // Rounding follows the template's ROUNDUP flag. It is false when the template table is closed
    // or empty.
    const bool roundUp = d.BidFormatTable.isOpen() && !d.BidFormatTable.isEmpty() &&
                         d.BidFormatTable.boolean(QStringLiteral("ROUNDUP"));

    std::vector<EstimateSummary> estimates = ReadEstimateSummaries(d, bidId);
    // Each estimate reads as the addendum prints it, so the lines add to the bid's total.
    if (ctx_.AddendumEstimateTotals) {
        const auto totals = ctx_.AddendumEstimateTotals(bidId);
        // Estimates are matched to the callback's rows by pid; the cents become money values. An
        // estimate with no matching row keeps the totals ReadEstimateSummaries gave it.
        for (EstimateSummary& e : estimates)
            for (const auto& [pid, cents, taxable] : totals)
                if (pid == e.pid) {
                    e.addendumTotal = money::FromCents(cents);
                    e.taxableMaterial = money::FromCents(taxable);
                }
    }
    TableComponent& bid = d.BidTable;
    DescriptionTotals totals = DescriptionTotalsOf(bid);
    AddEstimateMarkup(totals, estimates, d, bidId);
    const QString text =
        AddEstimateDescText(bid.text(QStringLiteral("PDESC")), estimates, totals,
                            {PutEstimateSummaryInDesc->isChecked(), PutTotalsInDesc->isChecked(), roundUp});
    noteBid();
    bid.edit();
    bid.setText(QStringLiteral("PDESC"), text);
    bid.post();
    bid.refresh();
}

// Empties PDESC entirely, noted as a bid change, but only with the database open and a current
// bid.
void BidDocumentPage::ResetEstimateDescClick()
{
    if (!ctx_.State || !ctx_.State->DatabaseOpen || !hasBid())
        return;
    noteBid();
    TableComponent& bid = ctx_.Data->BidTable;
    bid.edit();
    bid.setText(QStringLiteral("PDESC"), QString());
    bid.post();
    bid.refresh();
}

} // namespace costrel::bids
