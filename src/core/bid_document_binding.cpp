// Binds the Bid document tab to the main window: the bid document report, the template editor,
// the fonts, the setup's field names and the hooks through which the window calls the tab.
#include "bids/add_notes.h"
#include "bids/bid_contents_page.h"
#include "bids/bid_dialogs.h"
#include "bids/bid_document_page.h"
#include "bids/bid_line_list.h"
#include "bids/bid_summary_rows.h"
#include "bids/estimate_summaries.h"
#include "bids/item_description_lines.h"
#include "bids/priced_bid.h"
#include "core/main_screen.h"
#include "core/report_dialogs.h"
#include "data/estimate_data.h"
#include "data/scroll_handlers.h"
#include "estimates/estimate_items_view.h"
#include "estimates/estimate_page.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/radio_group.h"
#include "reports/bid_document.h"
#include "reports/bid_fonts.h"
#include "reports/bid_format.h"
#include "reports/bid_pdf_exporter.h"
#include "reports/bid_report.h"
#include "reports/bid_templates.h"
#include "reports/estimate_copy.h"
#include "reports/page_format.h"
#include "reports/send_email.h"
#include "reports/sorted_estimate_items.h"
#include "setup/setup_services.h"

namespace costrel::core {
namespace {

// The report's own settings of one run, and the run as the bid document asks for it.
reports::BidDocumentRequest documentRequest(reports::TBidReport& report, const bids::BidDocumentRun& run)
{
    // The date and the totals setting are set on the report object itself rather than carried in
    // the request. They stay on the shared report until the next run sets them.
    report.DocumentDate = run.documentDate;
    report.PutTotalsInDesc = run.putTotalsInDesc;
    // The remaining settings of the run are copied field by field into the request.
    reports::BidDocumentRequest request;
    request.pageFormat = run.pageFormat;
    request.bidId = run.bidId;
    request.lineItemMode = run.lineItemMode;
    request.sectionCaption = run.sectionCaption;
    request.locationCaption = run.locationCaption;
    request.lineList = run.lineList;
    request.includeUnits = run.includeUnits;
    return request;
}

} // namespace

bids::PricingOptions TMainScreen::BidPricingOptions()
{
    // The other items' sort order is the OtherSortBy group's index; without that group they stay
    // unsorted.
    return bids::PricingOptionsFor(State, *Data,
                                   OtherSortBy ? OtherSortBy->itemIndex() : bids::OtherUnsorted);
}

std::function<std::vector<bids::LineListItem>(std::int64_t pid)> TMainScreen::SortedEstimateItems()
{
    // One estimate copy is made per call and shared by every call of the returned function.
    // EstimateTab and EstimateSortBy are read when that function is called, not now, and must
    // exist then.
    auto copy = std::make_shared<reports::EstimateCopy>(State, *Data);
    return [this, copy](std::int64_t pid) {
        return reports::SortedEstimateItems(*copy, *Data, EstimateTab->items().index(), pid,
                                            EstimateSortBy->itemIndex());
    };
}

void TMainScreen::createBidDocumentPage()
{
    bids::BidDocumentContext context;
    context.State = &State;
    // Read afresh at each call: the sixth and seventh of the setup's estimate field texts, or two
    // empty names without data.
    context.FieldNames = [this] {
        if (!Data)
            return std::pair<QString, QString>();
        const setup::EstimateFieldTexts texts = setup::SetupServices::ReadFieldTexts(*Data);
        return std::pair<QString, QString>(texts[5], texts[6]);
    };
    context.EstimateGridTitle = [this](int column) {
        // Titles come from the reports page's grid columns at call time; without that page the
        // title is empty.
        return Reports ? Reports->gridColumns().titles[static_cast<size_t>(column)] : QString();
    };
    // Every document run prices the bid first; its line list takes the bid's markups.
    auto lastPriced = std::make_shared<std::optional<bids::PricingResult>>();
    // lastPriced is shared with AddendumEstimateTotals. That function takes its markup from the
    // last pricing and returns no totals before any pricing or after one that failed.
    context.PriceBid = [this, lastPriced](int mode, const QString& section, const QString& location,
                                          bool includeUnits) -> std::optional<QStringList> {
        // Without data or the estimate tab the result is an empty list, not the failure that
        // nullopt signals.
        if (!Data || !EstimateTab)
            return QStringList();
        estimates::EstimateItemIndex& index = EstimateTab->items().index();
        const std::int64_t bidId = Data->BidTable.integer(QStringLiteral("BIDID"));
        // Stored even when it is empty, so a failed pricing also clears the markup the addendum
        // would use.
        const std::optional<bids::PricingResult> priced =
            bids::PriceBidForOutput(BidPricingOptions(), *Data, index, bidId);
        *lastPriced = priced;
        if (!priced)
            return std::nullopt;
        bids::BidLineList list(*Data, index);
        list.setItemSource(SortedEstimateItems());
        // The list is built with the bid's markup and the markup spread from the priced totals,
        // over the estimate items in the EstimateSortBy order.
        return list.Build(mode, bidId, priced->markup, section, location, State.CostBasisNames,
                          bids::SpreadMarkupOf(priced->totals), includeUnits);
    };
    context.AddendumEstimateTotals = [this, lastPriced](std::int64_t bidId) {
        std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> totals;
        if (!Data || !EstimateTab || !*lastPriced)
            return totals;
        bids::BidLineList list(*Data, EstimateTab->items().index());
        list.setItemSource(SortedEstimateItems());
        // Each entry's pid, total and taxable material become one tuple, in the order the list
        // gives them.
        for (const auto& e :
             list.EstimateTotals(bidId, (*lastPriced)->markup, bids::SpreadMarkupOf((*lastPriced)->totals)))
            totals.emplace_back(e.pid, e.total, e.taxableMaterial);
        return totals;
    };
    context.PrepareTemplates = [this] {
        // bidFormat() makes the template editor on first use, so this step also creates it.
        bidFormat()->LoadTemplateIntoForm();
        reports::EnsureDefaultTemplate(State, *Data);
    };
    context.RunDocument = [this](const bids::BidDocumentRun& run) {
        // Preview or print follows run.preview; documentRequest also sets the date and totals
        // setting on this same report before it runs.
        return reports::RunBidDocument(bidReport(),
                                       run.preview ? reports::BidDocumentOutput::Preview
                                                   : reports::BidDocumentOutput::Print,
                                       documentRequest(bidReport(), run));
    };
    context.OpenTemplateEditor = [this] { bidFormat()->ShowDialog(); };
    context.OpenBidNumberDialog = [this] {
        // Acts only when the bids tab has its bid number dialog and Data is set; the dialog opens
        // on the current bid's BIDID.
        if (BidsTab && BidsTab->EditBidNumber && Data)
            BidsTab->EditBidNumber->ShowDialog(Data->BidTable.integer(QStringLiteral("BIDID")));
    };
    context.OpenEmail = [this] { openSendEmail(); };
    context.OpenAddNotes = [this](std::int64_t bidId) { addNotes()->ShowAddNotes(bidId); };
    context.LoadFonts = [this](QWidget& page) {
        if (Data)
            reports::TSpecifyFonts::LoadBidDocumentFonts(Data->BidFormatTable, page);
    };
    BidDocumentTab = new bids::BidDocumentPage(BidDocument, std::move(context));
    bids::BidDocumentPage* page = BidDocumentTab;
    Hooks.ShowBidNumber = [page](double number) { page->ShowBidNumber(number); };
}

bids::TAddNotes* TMainScreen::addNotes()
{
    // Made once, with the state, the Data pointer and the change list as they are at first use;
    // every later call returns the same object.
    if (!addNotes_) {
        bids::AddNotesContext context;
        context.State = &State;
        context.Data = Data;
        context.Changes = Changes.get();
        context.EstimateItems = SortedEstimateItems();
        context.LoadDescriptionFont = [this](QWidget& label) {
            reports::TSpecifyFonts::LoadBidFont(Data->BidFormatTable, QStringLiteral("F3"), label);
        };
        context.DescriptionBoxWidth = [this] { return reports::DescriptionTextWidth(Data->BidFormatTable); };
        context.ComputeMarkupRates = [this](std::int64_t bidId) {
            return bids::ComputeMarkupRates(bids::ReadBidOtherItems(*Data, bidId));
        };
        context.EstimateMarkup = [this](std::int64_t bidId, money::Cents material, money::Cents labor) {
            return bids::BidEstimateMarkup(*Data, bidId, material, labor);
        };
        context.RefreshBidView = [this] {
            if (BidDocumentTab)
                BidDocumentTab->RefreshBidDocument();
        };
        addNotes_ = std::make_unique<bids::TAddNotes>(std::move(context));
    }
    return addNotes_.get();
}

reports::TBidFormat* TMainScreen::bidFormat()
{
    if (!bidFormat_) {
        // Made once with its own page format dialog, both parented to the window.
        auto* pageFormat = new reports::TPageFormat(this);
        bidFormat_ = new reports::TBidFormat(State, *Data, *pageFormat, this);
        // Closing the editor refreshes the bid document when the scroll hooks and the page exist.
        bidFormat_->onClosed = [this] {
            if (Scrolls && BidDocumentTab)
                BidDocumentTab->RefreshBidDocument();
        };
    }
    return bidFormat_;
}

reports::TBidReport& TMainScreen::bidReport()
{
    if (!bidReport_)
        bidReport_ = std::make_unique<reports::TBidReport>(State, *Data, [this] {
            return Reports ? Reports->gridColumns() : reports::EstimateGridColumns{};
        });
    return *bidReport_;
}

// "Send bid via E-Mail": made once; the PDF is the bid document priced and laid out as for printing.
void TMainScreen::openSendEmail()
{
    if (!sendEmail_) {
        // Made once together with the dialog. At each export the page prepares a run, and a run it
        // declines gives no request and so no PDF.
        reports::BidPdfExporter exporter = reports::BidDocumentPdfExporter(
            bidReport(), [this]() -> std::optional<reports::BidDocumentRequest> {
                const std::optional<bids::BidDocumentRun> run = BidDocumentTab->PrepareRun(false);
                if (!run)
                    return std::nullopt;
                return documentRequest(bidReport(), *run);
            });
        sendEmail_ =
            new reports::TSendEmail(reports::SendEmailContextFor(State, *Data, std::move(exporter)), this);
    }
    const dataset::TableComponent& customers = Data->CompanyTable;
    // alternate is true only when the customer table is open, is not empty and its current record
    // has USEALT set.
    const bool alternate =
        customers.isOpen() && !customers.isEmpty() && customers.boolean(QStringLiteral("USEALT"));
    sendEmail_->ShowDialog(State.HelpLevel, alternate);
}

void TMainScreen::attachBidDocumentPage(data::ScrollHooks&)
{
    // The page is given the data and the change list; the scroll hooks are not used here.
    BidDocumentTab->attach(Data, Changes.get());
}

} // namespace costrel::core
