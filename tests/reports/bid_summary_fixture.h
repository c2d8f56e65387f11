/*
 * Builds the single bid that every bid summary test prices, along with the summary report and the
 * print preview dialog over it. The constructor sets a US English locale and a parameters database
 * in the temporary folder. It then adds a customer, two estimates linked into bid 10, a labor
 * rate, part and labor lines and three other items, and leaves bid 10 current. The report and
 * dialog are built last, over lambdas that capture this fixture, so the captions, sort choice and
 * item index they return are read at each call and a test may change them afterwards. The helpers
 * reselect a bid, ready the bid document's template and read back preview texts or a PDF's pages
 * through pdftotext.
 */
#pragma once

// One bid of two estimates with sections, locations, a labor rate and other items, the bid
// summary report and its dialog over it, the output captured and the message boxes recorded.
#include "bid_pricing_fixture.h"
#include "bids/bid_line_list.h"
#include "bids/bid_pricing.h"
#include "data/database_creation.h"
#include "platform/report/number_text.h"
#include "platform/report/report_output.h"
#include "quickbooks/quickbooks_link.h"
#include "reports/bid_document.h"
#include "reports/bid_report.h"
#include "reports/bid_summary_report.h"
#include "reports/bid_templates.h"
#include "reports/page_format.h"
#include "reports/print_preview_bid_summary.h"
#include "reports_fixture.h"
#include "support/message_recorder.h"

#include <QDir>

#include <memory>
#include <utility>
#include <vector>

namespace costrel::reports::test {

using data::RecordId;
using dataset::TableComponent;

class BidSummaryFixture : public bids::test::PricingFixture {
protected:
    // The bid the tests price; bid 11 sits beside it under the same customer, and its GTOTAL is
    // expected to stay 0.
    static constexpr RecordId Bid = 10;

    BidSummaryFixture()
    {
        // Money and dates then print as "$1,234.56" and "12/16/2026", which the tests' expected
        // texts spell out.
        report::setReportLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString params = folder.path() + "/params";
        QDir().mkpath(params);
        data::createParametersDatabase(params);
        data.ParametersDatabase.setFolder(params);
        for (TableComponent* t :
             {&data.ParamsTable, &data.QBSetupTable, &data.MyCompanyTable, &data.OtherTable3})
            t->open();
        // Other items flagged DELETEDX stay hidden from this view.
        data.OtherTable3.setFilter("NOT DELETEDX");
        data.OtherTable3.setFiltered(true);
        state.Country = 1;
        state.OrganizationId = 42;
        add(data.MyCompanyTable, [](TableComponent& t) { t.setText("MYCOMPY", "Costrel Roofing"); });

        customer(1, "Acme");
        estimate(100, 1, "Roof job A");
        estimate(200, 1, "Shed B");
        bid(Bid, 1, "Spring works", 17);
        bid(11, 1, "Other bid", 18);
        estimateLink(1, Bid, 100);
        estimateLink(2, Bid, 200);
        laborRecord(501, 601);
        rateRecord(601, "Roofer", 40);
        // Estimate 100 comes to $190: a taxable part of 2 × $50 = $100 in Roof/North, 2 hours ×
        // $40 = $80 of labor, and the $10 part below, whose empty section prints as "(blank)".
        line({.pid = 100, .section = "Roof", .location = "North", .qty = 2, .price = 50, .taxable = true});
        line({.pid = 100,
              .part = false,
              .section = "Roof",
              .location = "North",
              .hours = 2,
              .rate = 40,
              .laborId = 501});
        line({.pid = 100, .section = "", .location = "North", .qty = 1, .price = 10});
        // Estimate 200 is one $200 part, so the two estimates make the $390 bid total.
        line({.pid = 200, .section = "Shed", .location = "South", .qty = 1, .price = 200});
        // Paint, 10 × 2 = $20, lifts material from $310 to $330; with the $80 of labor that is the
        // $410 markupable amount.
        bidItem(Bid, 0, "Paint", 10, 2);
        // The tax and profit items are priced rather than listed: 10 % of $410 is $41, giving $451
        // before taxes, and $9.24 of tax on top gives $460.24.
        bidItem(Bid, 2, "Sales tax", 0.07, 1, 1);
        bidItem(Bid, 3, "Profit", 0.1, 1, 0, 0);
        selectBid(Bid);

        // The captions lambda is read when the report calls it, so a test that assigns captions
        // changes the next report's headings.
        report = std::make_unique<TBidSummaryReport>(data, [this] { return captions; });
        BidSummaryContext context;
        context.State = &state;
        context.Data = &data;
        context.ItemIndex = [this] { return &index; };
        // Narrows a view to the other items of whichever bid is current when called, as one OR of
        // OTHERID terms, and returns the rows left.
        context.FilterOtherItemsToBid = [this](TableComponent& view) {
            QStringList ids;
            for (const bids::BidOtherItem& item : bids::ReadBidOtherItems(data, currentBid()))
                ids << QString("OTHERID = %1").arg(item.otherId);
            // Filtering goes off while the expression changes and back on before the refresh, so
            // the count returned is of the new filter.
            view.setFiltered(false);
            // A bid without items still gets a filter, OTHERID = -1, rather than an empty
            // expression.
            view.setFilter(ids.isEmpty() ? QString("OTHERID = -1") : ids.join(" OR "));
            view.setFiltered(true);
            view.refresh();
            return view.recordCount();
        };
        context.PricingOptions = [this] { return pricingOptions(); };
        context.GridCaptions = [this] { return captions; };
        context.ShowQuickBooksSetup = [this] { ++setupShown; };
        // Built after the report because it takes *report; the QuickBooks link is parented to
        // owner.
        dialog = std::make_unique<TPrintPreviewBidSummary>(
            std::move(context), *report, pageFormat, quickbooks::QuickBooksLink::of(&owner, &state, &data));
    }

    // The options the main window gives every pricing: here the fixture's "Sort by".
    bids::PricingOptions pricingOptions()
    {
        bids::PricingOptions options;
        options.country = state.Country;
        options.stamps = stamps();
        // Read at each call, so setting otherSortBy before preview() changes the order the next
        // pricing uses.
        options.otherOrder = otherSortBy;
        return options;
    }

    // The default bid template in place and the bid current, for printing its bid document.
    void readyBidDocument(RecordId bidId)
    {
        for (dataset::TableComponent* t : {&data.CompanyTable, &data.BidFormatTable, &data.BidFormatTable2})
            if (!t->isOpen())
                t->open();
        EnsureDefaultTemplate(state, data);
        data.BidFormatTable.refresh();
        data.BidFormatTable.first();
        data.CompanyTable.first();
        selectBid(bidId);
    }

    // The bid document with the addendum of a mode written to name.pdf, page by page as pdftotext
    // reads it back.
    QStringList addendumPdfPages(TBidReport& bidReport, RecordId bidId, const bids::PricingResult& priced,
                                 int mode, bool units, const QString& name, int pageFormat = 0)
    {
        BidDocumentRequest request;
        request.pageFormat = pageFormat;
        request.bidId = bidId;
        request.lineItemMode = mode;
        request.sectionCaption = "Section";
        request.locationCaption = "Location";
        // The list is built for the same mode, markup and spread markup the caller's pricing
        // produced, so the addendum's figures come from that pricing.
        request.lineList = bids::BidLineList(data, index)
                               .Build(mode, bidId, priced.markup, "Section", "Location", state.CostBasisNames,
                                      bids::SpreadMarkupOf(priced.totals), units);
        request.includeUnits = units;
        request.pdfPath = folder.path() + "/" + name + ".pdf";
        EXPECT_TRUE(RunBidDocument(bidReport, BidDocumentOutput::Pdf, request));
        // With "-" pdftotext writes to standard output and ends each page with a form feed, so
        // element i is page i + 1 and the last element is what follows the final page.
        return runTool("pdftotext", {"-layout", request.pdfPath, "-"}).split('\f');
    }

    void selectBid(RecordId bidId)
    {
        // Refreshed first so a bid added after construction, such as bid 12, can be located.
        data.BidTable.refresh();
        data.BidTable.locate("BIDID", QVariant::fromValue<qint64>(bidId));
    }
    RecordId currentBid() { return data.BidTable.integer("BIDID"); }

    QStringList previewTexts(std::size_t page = 0)
    {
        // An empty list when nothing was previewed; otherwise only the latest preview is read.
        return output.previews.empty() ? QStringList() : output.previews.back().pages.at(page).texts();
    }

    QObject owner;
    costrel::test::MessageRecorder messages;
    CapturedOutput output;
    std::pair<QString, QString> captions{"Section", "Location"};
    int otherSortBy = 0;
    int setupShown = 0;
    TPageFormat pageFormat;
    // Declared after pageFormat, captions and owner, so the dialog and then the report are
    // destroyed before them, the dialog first as it holds *report.
    std::unique_ptr<TBidSummaryReport> report;
    std::unique_ptr<TPrintPreviewBidSummary> dialog;
};

} // namespace costrel::reports::test
