// One estimate of half-cent lines followed through every place its total shows: the Estimate tab's
// quick total, the bid summary, the line list, the project description, the links and the
// estimate sent to the accounting program agree to the cent; with markups, every printed total is
// the sum of the printed figures above it, and the bid's stored total is the same on every path.
#include "bid_summary_fixture.h"
#include "bids/bid_document_rules.h"
#include "bids/bid_pricing.h"
#include "bids/estimate_summaries.h"
#include "data/calculated_fields.h"
#include "estimates/estimate_items_view.h"
#include "platform/qbsdk/sample_company.h"
#include "platform/report/report_output.h"
#include "printed_money.h"
#include "printed_over.h"
#include "quickbooks/bid_figures.h"
#include "quickbooks/estimate_send.h"
#include "quickbooks/item_lists.h"
#include "quickbooks/quickbooks_session.h"
#include "reports/bid_document.h"
#include "reports/bid_report.h"
#include "reports/bid_templates.h"

#include <QRegularExpression>

#include <numeric>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

namespace costrel::reports::test {
namespace {

constexpr RecordId Deck = 12;      // the bid
constexpr RecordId Estimate = 300; // its one estimate

qint64 Sum(const std::vector<qint64>& values)
{
    return std::accumulate(values.begin(), values.end(), qint64(0));
}

class EstimateTotalPaths : public BidSummaryFixture {
protected:
    EstimateTotalPaths()
    {
        estimate(Estimate, 1, "Deck");
        bid(Deck, 1, "Deck works", 19);
        estimateLink(30, Deck, Estimate);
        rateRecord(602, "Carpenter", 20.005);
        laborRecord(502, 602);
        // Half cents everywhere: 1.005 + 1.005 + 2.675 + 10.045 + 0.125 + 2 h x 20.005 show as
        // 1.01 + 1.01 + 2.68 + 10.05 + 0.13 + 40.01 = 54.89; the unrounded amounts add to 54.865.
        for (double price : {1.005, 1.005, 2.675, 10.045, 0.125})
            line({.pid = Estimate,
                  .section = "Deck",
                  .location = "Yard",
                  .qty = 1,
                  .price = price,
                  .taxable = true});
        line({.pid = Estimate,
              .part = false,
              .section = "Deck",
              .location = "Yard",
              .hours = 2,
              .rate = 20.005,
              .laborId = 502});
        bidItem(Deck, 2, "Sales tax", 0.07, 1, 1);
        selectBid(Deck);
        data.ProjectsTable2.open();
    }

    void markups()
    {
        bidItem(Deck, 3, "Profit", 0.1, 1, 0, 0);
        bidItem(Deck, 3, "Crew", 0.05, 1, 0, 1);
        bidItem(Deck, 3, "Stock", 0.025, 1, 0, 2);
    }

    double stored(TableComponent& table, const char* key, RecordId id, const char* field)
    {
        return numberOf(table, key, id, field);
    }

    // The bid summary as previewed, written to PDF and read back by pdftotext.
    QStringList summaryLines()
    {
        EXPECT_TRUE(dialog->OpenBidSummary(nullptr, true));
        EXPECT_TRUE(dialog->RunReport(false));
        dialog->FormClose();
        const QString pdf = folder.path() + "/summary.pdf";
        QString error;
        EXPECT_TRUE(report::writePdf(output.previews.back(), pdf, &error)) << error.toStdString();
        return runTool("pdftotext", {"-layout", pdf, "-"}).split('\n');
    }

    // The bid summary's totals as printed: material, labor and before taxes; -1 where one is missing.
    struct SummaryTotals {
        qint64 material = -1, labor = -1, beforeTaxes = -1;
    };
    static SummaryTotals totalsIn(const QStringList& summary)
    {
        SummaryTotals totals;
        for (const QString& printed : summary) {
            const QString text = printed.simplified();
            if (text.contains("Total material cost:"))
                totals.material = CentsIn(printed).back();
            if (text.contains("Total labor cost:"))
                totals.labor = CentsIn(printed).front();
            if (text.startsWith("Total before taxes:"))
                totals.beforeTaxes = CentsIn(printed).back();
        }
        return totals;
    }

    // The project description "Add estimate desc" writes, with the estimate's price and totals.
    QString description()
    {
        data.BidTable.refresh();
        selectBid(Deck);
        const std::vector<bids::EstimateSummary> estimates = bids::ReadEstimateSummaries(data, Deck);
        bids::DescriptionTotals totals = bids::DescriptionTotalsOf(data.BidTable);
        bids::AddEstimateMarkup(totals, estimates, data, Deck);
        return bids::AddEstimateDescText({}, estimates, totals, {true, true, false});
    }

    // The bid document with the addendum of a mode, as pdftotext reads it, after the first page.
    QStringList addendumLines(int mode)
    {
        readyBidDocument(Deck);
        const bids::PricingResult priced = bids::PriceBid(data, index, Deck, pricingOptions());
        EXPECT_TRUE(priced.ok());
        TBidReport bidReport(state, data, [] { return allColumns(); });
        QStringList pages =
            addendumPdfPages(bidReport, Deck, priced, mode, true, QString("deck-%1").arg(mode));
        if (!pages.isEmpty())
            pages.removeFirst();
        return pages.join('\n').split('\n');
    }

    // The estimate sent to the simulated accounting program: the amounts of its lines.
    std::vector<qint64> accountingLines()
    {
        qbsdk::CompanyFile file = costrel::test::SampleCompany();
        auto item = [&file](qbsdk::ItemKind kind, const QString& name) {
            qbsdk::ItemRet i;
            i.ortype = kind;
            i.ListID = file.NewListId();
            i.EditSequence = "300";
            i.Name = name;
            if (kind == qbsdk::ItemKind::SalesTax)
                i.TaxRate = 7.0;
            else
                i.ORSalesPurchase.SalesOrPurchase = qbsdk::SalesOrPurchase{name, 9.99, std::nullopt};
            file.Items.append(i);
        };
        item(qbsdk::ItemKind::NonInventory, "Deck material");
        item(qbsdk::ItemKind::Service, "Deck labor");
        item(qbsdk::ItemKind::SalesTax, "Sales tax");
        const QString companyPath = folder.path() + "/Deck.qbw";
        EXPECT_TRUE(qbsdk::WriteCompanyFile(file, companyPath));
        costrel::test::ScopedSdkHost sdk(companyPath);
        data.CompanyTable.first();
        data.CompanyTable.edit();
        data.CompanyTable.setText("LISTID", *file.Customers[0].ListID);
        data.CompanyTable.setText("FULLNAME", file.Customers[0].Name.value_or(QString()));
        data.CompanyTable.post();
        data.QBSetupTable.refresh();

        quickbooks::QuickBooksLink& link = quickbooks::QuickBooksLink::of(&owner, &state, &data);
        quickbooks::QuickBooksSession session(link);
        EXPECT_EQ(session.open(QString()), quickbooks::SessionOutcome::Open);
        quickbooks::LoadQuickBooksItems(link, "US", session.manager());
        quickbooks::EstimateSendInput in;
        in.countryCode = "US";
        in.BidDescription = "Deck works";
        in.BidNumberCaption = "Bid No.";
        in.BidNumberText = "19";
        in.date = QDate(2026, 3, 9);
        quickbooks::EstimateSend sender(link, session.manager(), in);
        const bids::PricingResult priced = bids::PriceBid(data, index, Deck, pricingOptions());
        EXPECT_TRUE(priced.ok());
        EXPECT_TRUE(sender.SendBidAsEstimate(quickbooks::ReadBidFigures(data, Deck, 0)))
            << messages.texts().join('|').toStdString();
        std::vector<qint64> amounts;
        const qbsdk::CompanyFile sent = *qbsdk::ReadCompanyFile(companyPath).file;
        if (!sent.Estimates.isEmpty())
            for (const qbsdk::EstimateLineRet& l : sent.Estimates.last().Lines)
                amounts.push_back(money::ToCents(l.Amount));
        return amounts;
    }
};

TEST_F(EstimateTotalPaths, WithoutMarkupEveryPathShowsTheSameCents)
{
    const qint64 handWorked = 101 + 101 + 268 + 1005 + 13 + 4001; // 54.89

    // The Estimate tab's quick total.
    const estimates::CostAndWeight quick =
        estimates::SumQuickTotal(estimates::ReadEstimateRows(index, Estimate));
    EXPECT_EQ(data::FormatMoney(quick.cost, 2),
              QLocale().toCurrencyString(54.89, QLocale().currencySymbol(), 2));
    EXPECT_EQ(money::ToCents(quick.cost), handWorked);

    // The bid summary's estimate row: labor, material and its total.
    const QStringList summary = summaryLines();
    bool estimateRow = false;
    for (const QString& printed : summary)
        if (CentsIn(printed) == std::vector<qint64>{4001, 1488, handWorked})
            estimateRow = true;
    EXPECT_TRUE(estimateRow) << summary.join('\n').toStdString();

    // The links as stored.
    EXPECT_EQ(money::ToCents(stored(data.IProjectTable2, "IPID", 30, "MATCOST")) +
                  money::ToCents(stored(data.IProjectTable2, "IPID", 30, "LABORCOST")),
              handWorked);
    EXPECT_EQ(stored(data.IProjectTable2, "IPID", 30, "MATCOST"), 14.88);
    EXPECT_EQ(stored(data.IProjectTable2, "IPID", 30, "LABORCOST"), 40.01);

    // The line list of sections (mode 2): its total line.
    ASSERT_TRUE(dialog->OpenBidSummary(nullptr, true));
    const std::optional<QStringList> sections = dialog->BuildBidLineList(bids::SectionSummary);
    dialog->FormClose();
    ASSERT_TRUE(sections.has_value());
    EXPECT_EQ(CentsIn(sections->last().split('\t').join(' ')), (std::vector<qint64>{4001, 1488, handWorked}));

    // The project description's line for the estimate.
    EXPECT_TRUE(description().startsWith("Deck: $54.89\n")) << description().toStdString();

    // The accounting program's estimate: the section's material and labor lines.
    const std::vector<qint64> lines = accountingLines();
    EXPECT_EQ(Sum(lines), handWorked) << lines.size();
}

TEST_F(EstimateTotalPaths, WithMarkupEveryPrintedTotalAddsUpAndTheStoredTotalIsOne)
{
    markups();

    // The bid summary: each row and the totals block re-add from the printed figures.
    const QStringList summary = summaryLines();
    const double gtotal = stored(data.BidTable2, "BIDID", Deck, "GTOTAL");
    const SummaryTotals totals = totalsIn(summary);
    qint64 grand = -1, taxes = 0;
    std::vector<qint64> markupsShown;
    for (const QString& printed : summary) {
        const std::vector<qint64> money = CentsIn(printed);
        const QString text = printed.simplified();
        if (text.startsWith("Deck ") && money.size() == 3) {
            EXPECT_EQ(money[0] + money[1], money[2]) << text.toStdString();
        }
        if (text.contains(" %:") && !text.contains("tax")) // the markups, side by side
            markupsShown.insert(markupsShown.end(), money.begin(), money.end());
        if (text.contains("Sales tax @"))
            taxes += money.back();
        if (text.startsWith("Grand total:"))
            grand = money.back();
    }
    ASSERT_EQ(markupsShown.size(), 3u) << summary.join('\n').toStdString();
    EXPECT_EQ(totals.material + totals.labor + Sum(markupsShown), totals.beforeTaxes)
        << summary.join('\n').toStdString();
    EXPECT_EQ(totals.beforeTaxes + taxes, grand);
    EXPECT_EQ(totals.beforeTaxes, money::ToCents(gtotal));

    // The line list in each mode, on the bid document: every total adds the figures above it.
    for (int mode : {bids::EstimateDetails, bids::SectionSummary, bids::LocationSummary}) {
        SCOPED_TRACE(mode);
        std::vector<qint64> items;
        std::vector<std::vector<qint64>> rows;
        int totals = 0;
        for (const QString& printed : addendumLines(mode)) {
            const std::vector<qint64> money = CentsIn(printed);
            if (mode == bids::EstimateDetails) {
                static const QRegularExpression pricePer(R"(\$[\d,]+\.\d{4,9}(?!\d))");
                if (money.size() == 1 && printed.contains(pricePer)) // an item: price per and amount
                    items.push_back(money[0]);
                else if (money.size() == 1 && !items.empty()) {
                    EXPECT_EQ(Sum(items), money[0]) << printed.toStdString();
                    items.clear();
                    ++totals;
                }
            } else if (money.size() == 3) {
                rows.push_back(money);
            }
        }
        if (mode == bids::EstimateDetails) {
            EXPECT_EQ(totals, 1);
        } else {
            ExpectRowsAndColumnsAddUp(rows);
        }
        EXPECT_EQ(stored(data.BidTable2, "BIDID", Deck, "GTOTAL"), gtotal) << "after the line list";
    }

    // The project description: the grand total is the subtotal and the taxes printed above it,
    // and the subtotal is the bid's stored total.
    const QStringList text = description().split('\n');
    ASSERT_GE(text.size(), 3);
    const qint64 subtotal = CentsIn(text[text.size() - 3]).at(0);
    EXPECT_EQ(subtotal, money::ToCents(gtotal));
    EXPECT_EQ(subtotal + CentsIn(text[text.size() - 2]).at(0), CentsIn(text.last()).at(0));

    // A pricing for the accounting program stores the same total.
    accountingLines();
    EXPECT_EQ(stored(data.BidTable2, "BIDID", Deck, "GTOTAL"), gtotal);
}

} // namespace
} // namespace costrel::reports::test

namespace costrel::reports::test {
namespace {

// The example of a contractor selling 2.5 squares of roof: an assembly over members shown as $0.01,
// $1.01 and $0.02 ($1.04 per assembly) beside the half-cent lines, in sections and locations of
// their own, under three markups. The bid summary, the three addendum modes on paper and the
// project description all end on the bid's own figure; each mode's rows add to its printed total.
TEST_F(EstimateTotalPaths, AnAssemblyAtTwoAndAHalfShowsOneFigureOnEveryPage)
{
    markups();
    for (double price : {0.01, 1.005, 0.015})
        line({.pid = Estimate,
              .kind = Row::Member,
              .section = "Roof",
              .location = "Attic",
              .qty = 1,
              .price = price,
              .assyId = 5,
              .taxable = true});
    line({.pid = Estimate,
          .kind = Row::Header,
          .section = "Roof",
          .location = "Attic",
          .qty = 2.5,
          .price = 1.04,
          .assyId = 5,
          .taxable = true});
    line({.pid = Estimate,
          .part = false,
          .section = "Trim",
          .location = "Porch",
          .hours = 1.5,
          .rate = 33.335,
          .laborId = 502});

    // The Estimate tab: 54.89 + 2.58 (2.5 x 1.03 exactly) + 50.00 (1.5 h x 33.335 = 50.0025).
    const qint64 estimateTab =
        money::ToCents(estimates::SumQuickTotal(estimates::ReadEstimateRows(index, Estimate)).cost);
    EXPECT_EQ(estimateTab, 5489 + 258 + 5000);

    const QStringList summary = summaryLines();
    const qint64 gtotal = money::ToCents(stored(data.BidTable2, "BIDID", Deck, "GTOTAL"));
    const SummaryTotals totals = totalsIn(summary);
    EXPECT_EQ(totals.material + totals.labor, estimateTab) << summary.join('\n').toStdString();
    EXPECT_EQ(totals.beforeTaxes, gtotal);
    EXPECT_EQ(money::ToCents(stored(data.IProjectTable2, "IPID", 30, "MATCOST")) +
                  money::ToCents(stored(data.IProjectTable2, "IPID", 30, "LABORCOST")),
              estimateTab);

    for (int mode : {bids::EstimateDetails, bids::SectionSummary, bids::LocationSummary}) {
        SCOPED_TRACE(mode);
        const QStringList printed = addendumLines(mode);
        std::vector<std::vector<qint64>> rows;
        std::vector<qint64> items;
        qint64 total = -1;
        for (const QString& text : printed) {
            const std::vector<qint64> money = CentsIn(text);
            if (mode == bids::EstimateDetails) {
                static const QRegularExpression pricePer(R"(\$[\d,]+\.\d{4,9}(?!\d))");
                if (money.size() == 1 && text.contains(pricePer))
                    items.push_back(money[0]);
                else if (money.size() == 1 && !items.empty())
                    total = money[0];
            } else if (money.size() == 3) {
                rows.push_back(money);
            }
        }
        if (mode == bids::EstimateDetails) {
            EXPECT_EQ(items.size(), 8u) << printed.join('\n').toStdString();
            EXPECT_EQ(Sum(items), total);
        } else {
            ASSERT_FALSE(rows.empty()) << printed.join('\n').toStdString();
            ExpectRowsAndColumnsAddUp(rows);
            total = rows.back()[2];
        }
        EXPECT_EQ(total, gtotal) << printed.join('\n').toStdString();
    }
    EXPECT_TRUE(
        description().startsWith(QString("Deck: %1\n").arg(report::moneyText(money::FromCents(gtotal)))))
        << description().toStdString();
}

// The bid document at its widest: a price per of 1280.59 beside its subtotal, a weight-by-length line,
// and a total before taxes of twelve digits. With units and without, every text on every page
// reads whole and apart; without units the weights are not printed (their column has no width).
TEST_F(EstimateTotalPaths, TheDocumentsWidestFiguresPrintApart)
{
    line({.pid = Estimate, .section = "Deck", .location = "Yard", .qty = 1, .price = 1280.59});
    line({.pid = Estimate,
          .section = "Deck",
          .location = "Yard",
          .qty = 2,
          .price = 3.5,
          .type = 3,
          .lenType = 2,
          .feet = 10});
    data.EstimateTable.last();
    data.EstimateTable.edit();
    data.EstimateTable.setNumber("WEIGHTPER", 3.8);
    data.EstimateTable.post();
    bidItem(Deck, 0, "Pier foundations", 161098689000.00);
    selectBid(Deck);
    data.BidTable.edit();
    data.BidTable.setText("TEXT4", "Total before taxes");
    data.BidTable.post();
    for (bool units : {true, false}) {
        SCOPED_TRACE(units);
        readyBidDocument(Deck);
        const bids::PricingResult priced = bids::PriceBid(data, index, Deck, pricingOptions());
        ASSERT_TRUE(priced.ok());
        TBidReport bidReport(state, data, [] { return allColumns(); });
        BidDocumentRequest request;
        request.bidId = Deck;
        request.lineItemMode = bids::EstimateDetails;
        request.sectionCaption = "Section";
        request.locationCaption = "Location";
        request.lineList = bids::BidLineList(data, index)
                               .Build(bids::EstimateDetails, Deck, priced.markup, "Section", "Location",
                                      state.CostBasisNames, bids::SpreadMarkupOf(priced.totals));
        request.includeUnits = units;
        ASSERT_TRUE(RunBidDocument(bidReport, BidDocumentOutput::Preview, request));
        const report::ReportDocument document = output.previews.back();
        for (const report::ReportPage& page : document.pages)
            EXPECT_EQ(PrintedOver(page), QStringList()) << page.texts().join('|').toStdString();

        const QString pdf = folder.path() + QString("/widest-%1.pdf").arg(units);
        QString error;
        ASSERT_TRUE(report::writePdf(document, pdf, &error)) << error.toStdString();
        const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
        EXPECT_TRUE(text.contains(QRegularExpression(R"(\$1,280\.5900\s+\$1,280\.59)")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression(R"(Total before taxes\s+\$161,098,6)")))
            << text.toStdString();
        // 2 x 10 ft x 3.8 lb/ft.
        EXPECT_EQ(text.contains("76.0000"), units) << text.toStdString();
        if (const QByteArray shots = qgetenv("COSTREL_SHOTS_DIR"); !shots.isEmpty()) {
            const QString kept =
                QString::fromLocal8Bit(shots) + QString("/bid-document-units-%1.pdf").arg(units);
            QFile::remove(kept);
            QFile::copy(pdf, kept);
        }
    }
}

// Figures of a contractor's larger jobs, beside the half-cent lines: every cent of each line and of
// their total holds on the Estimate tab, the bid summary, the bid's stored total, each addendum
// mode on paper and the project description.
TEST_F(EstimateTotalPaths, LargeFiguresKeepEveryCentOnEveryPage)
{
    const struct {
        double qty, price;
        const char* amount;
    } lines[] = {
        {7, 99999.99, "$699,999.93"},  {3.75, 187602.88, "$703,510.80"}, {7, 1234567.80, "$8,641,974.60"},
        {1, 372239.65, "$372,239.65"}, {3, 3333333.33, "$9,999,999.99"},
    };
    // Every line of the deck's estimate, in its one section and location.
    auto deck = [this](Line l) {
        l.pid = Estimate;
        l.section = "Deck";
        l.location = "Yard";
        line(l);
    };
    for (const auto& l : lines)
        deck({.qty = l.qty, .price = l.price});
    // An assembly of one $100,000.00 and one $75,466.71 member.
    for (double price : {100000.00, 75466.71})
        deck({.kind = Row::Member, .price = price, .assyId = 8});
    deck({.kind = Row::Header, .price = 175466.71, .assyId = 8});
    // Three zones of sprinklers inserted as one item: the members hold the three zones; two of them
    // end on half a cent (0.375 x $129, 2.25 h x $58.50), the zones come to exactly $1,240.02.
    for (const auto& [qty, price] : {std::pair{24.0, 3.45}, {3.0, 24.99}, {0.375, 129.0}})
        deck({.kind = Row::Member, .qty = qty, .price = price, .assyId = 9});
    deck({.kind = Row::Member,
          .qty = 3,
          .price = 0.42,
          .type = 2,
          .assyId = 9,
          .lenType = 2,
          .feet = 62,
          .inches = 6});
    for (const auto& [qty, hours, rate] : {std::tuple{7.5, 1.5, 42.0}, {24.0, 0.25, 58.5}, {2.25, 1.0, 58.5}})
        deck({.kind = Row::Member,
              .part = false,
              .qty = qty,
              .assyId = 9,
              .hours = hours,
              .rate = rate,
              .laborId = 502});
    deck({.kind = Row::Header, .price = 1240.02, .assyId = 9});

    const qint64 expected = 5489 + 69999993 + 70351080 + 864197460 + 37223965 + 999999999 + 17546671 + 124002;
    EXPECT_EQ(money::ToCents(estimates::SumQuickTotal(estimates::ReadEstimateRows(index, Estimate)).cost),
              expected);

    const SummaryTotals totals = totalsIn(summaryLines());
    EXPECT_EQ(totals.material + totals.labor, expected);
    EXPECT_EQ(totals.beforeTaxes, expected);
    EXPECT_EQ(money::ToCents(stored(data.BidTable2, "BIDID", Deck, "GTOTAL")), expected);

    for (int mode : {bids::EstimateDetails, bids::SectionSummary, bids::LocationSummary}) {
        SCOPED_TRACE(mode);
        const QStringList printed = addendumLines(mode);
        qint64 last = -1;
        for (const QString& text : printed)
            if (!CentsIn(text).empty())
                last = CentsIn(text).back();
        EXPECT_EQ(last, expected) << printed.join('\n').toStdString();
        if (mode != bids::EstimateDetails)
            continue;
        const QString page = printed.join('\n');
        for (const auto& l : lines)
            EXPECT_TRUE(page.contains(l.amount)) << l.amount;
        for (const char* figure :
             {"$175,466.71", "$1,240.02", "$3,333,333.3300", "$372,239.6500", "$99,999.9900"})
            EXPECT_TRUE(page.contains(figure)) << figure << "\n" << page.toStdString();
    }

    EXPECT_TRUE(description().startsWith("Deck: " + report::moneyText(money::FromCents(expected)) + "\n"))
        << description().toStdString();
}

} // namespace
} // namespace costrel::reports::test
