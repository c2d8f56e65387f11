#include "bid_summary_fixture.h"
#include "bids/bid_pricing.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace costrel::reports::test {
namespace {

class BidSummaryTest : public BidSummaryFixture {
protected:
    bool preview()
    {
        EXPECT_TRUE(dialog->OpenBidSummary(nullptr, true));
        const bool shown = dialog->RunReport(false);
        dialog->FormClose();
        return shown;
    }
    QString cents(const char* field)
    {
        return QString::number(numberOf(data.BidTable2, "BIDID", Bid, field), 'f', 2);
    }
};

TEST_F(BidSummaryTest, PreviewPrintsTheBidAndStoresItsTotals)
{
    ASSERT_TRUE(preview());
    ASSERT_EQ(output.previews.size(), 1u);
    const QStringList texts = previewTexts();
    for (const char* expected : {"Bid Summary for Acme:  Spring works",
                                 "Estimates in this bid:",
                                 "Bid number:  17",
                                 "Roof job A",
                                 "Shed B",
                                 "$190.00",
                                 "Costs sorted by Section:",
                                 "Section total",
                                 "(blank)",
                                 "Roof",
                                 "Shed",
                                 "Bid total:  $390.00",
                                 "Costs sorted by Location:",
                                 "Location total",
                                 "North",
                                 "South",
                                 "Hours summary:",
                                 "Total Roofer @ $40.00 per hour:  $80.00",
                                 "Other items:",
                                 "2.0000",
                                 "Materials",
                                 "Paint",
                                 "$10.00000",
                                 "$20.00",
                                 "Total material cost:  $330.00",
                                 "Total labor cost:  $80.00",
                                 "Markupable amount:",
                                 "$410.00",
                                 "Profit @ 10.000 %: $41.00",
                                 "Total before taxes:",
                                 "$451.00",
                                 "Taxable amount:",
                                 "Sales tax @ 7.000 %:  $9.24",
                                 "Grand total:  $460.24",
                                 "Costrel Roofing",
                                 "Page 1",
                                 "of  1"})
        EXPECT_TRUE(texts.contains(expected)) << expected;
    // Tax, markup and commission items are not listed as lines.
    EXPECT_FALSE(texts.contains("Sales tax"));
    EXPECT_FALSE(texts.contains("Profit"));
    // Sections in name order: the blank one first.
    EXPECT_LT(texts.indexOf("(blank)"), texts.indexOf("Roof"));
    EXPECT_LT(texts.indexOf("Roof"), texts.indexOf("Shed"));

    EXPECT_EQ(cents("GTOTAL"), "451.00");
    EXPECT_EQ(cents("TAX3"), "9.24");
    EXPECT_EQ(cents("TAX1"), "0.00");
    EXPECT_EQ(textOf(data.BidTable2, "BIDID", Bid, "DTAX3"), "Sales tax @ 7.000 %:"); // blanks cut on reading
    EXPECT_EQ(numberOf(data.BidTable2, "BIDID", 11, "GTOTAL"), 0) << "another bid is untouched";
}

TEST_F(BidSummaryTest, APrepareWithoutOutputStoresWhatAPreviewStores)
{
    ASSERT_TRUE(preview());
    const QString total = cents("GTOTAL"), tax = cents("TAX3");
    // Spoil the stored figures; the quiet pricing of the line list puts them back.
    data.BidTable2.locate("BIDID", QVariant::fromValue<qint64>(Bid));
    data.BidTable2.edit();
    data.BidTable2.setNumber("GTOTAL", 1);
    data.BidTable2.setNumber("TAX3", 1);
    data.BidTable2.post();
    ASSERT_TRUE(dialog->OpenBidSummary(nullptr, true));
    const std::optional<QStringList> lines = dialog->BuildBidLineList(bids::SectionSummary);
    dialog->FormClose();
    ASSERT_TRUE(lines.has_value());
    EXPECT_FALSE(lines->isEmpty());
    EXPECT_EQ(output.previews.size(), 1u) << "nothing shown";
    EXPECT_EQ(cents("GTOTAL"), total);
    EXPECT_EQ(cents("TAX3"), tax);

    // And the pricing every other output runs agrees to the cent.
    bids::PricingOptions options;
    options.country = 1;
    options.stamps = stamps();
    const bids::PricingResult priced = bids::PriceBid(data, index, Bid, options);
    ASSERT_TRUE(priced.ok());
    EXPECT_EQ(QString::number(priced.totals.totalBeforeTaxes, 'f', 2), total);
    EXPECT_EQ(cents("TAX3"), tax);
}

TEST_F(BidSummaryTest, APreviewLeavesEachEstimateItsTaxes)
{
    ASSERT_TRUE(preview());
    // "Tax all" on each estimate's costs with the 10 % markup: A (110 + 80) 14.63, B 200 15.40.
    EXPECT_EQ(QString::number(numberOf(data.IProjectTable2, "IPID", 1, "TAX3"), 'f', 2), "14.63");
    EXPECT_EQ(QString::number(numberOf(data.IProjectTable2, "IPID", 2, "TAX3"), 'f', 2), "15.40");
}

TEST_F(BidSummaryTest, SectionAndLocationBlocksFollowTheGridCaptions)
{
    struct Case {
        QString section, location;
        bool sectionHeading, sectionRows, locationBlock;
        const char* totalLabel;
    };
    const Case cases[] = {
        {"Section", "", true, true, false, "Section total"},
        {"", "", true, false, false, "Total"},
        {"", "Room", false, false, true, "Room total"},
        {"Area", "Room", true, true, true, "Area total"},
    };
    for (const Case& c : cases) {
        captions = {c.section, c.location};
        output.previews.clear();
        ASSERT_TRUE(preview());
        const QStringList texts = previewTexts();
        SCOPED_TRACE((c.section + "/" + c.location).toStdString());
        EXPECT_EQ(texts.contains("Costs sorted by " + c.section + ":"),
                  c.sectionHeading && !c.section.isEmpty());
        EXPECT_EQ(texts.contains("(blank)"), c.sectionRows);
        EXPECT_EQ(texts.contains("Costs sorted by Room:"), c.locationBlock);
        EXPECT_EQ(texts.contains("North"), c.locationBlock);
        EXPECT_TRUE(texts.contains(c.totalLabel));
        // However the blocks show, the bid totals are complete.
        EXPECT_TRUE(texts.contains("Grand total:  $460.24"));
        EXPECT_EQ(cents("GTOTAL"), "451.00");
    }
}

TEST_F(BidSummaryTest, FootersCountThePagesOfALongSummary)
{
    for (RecordId pid = 1000; pid < 1060; ++pid) {
        estimate(pid, 1, QString("Extra %1").arg(pid));
        estimateLink(pid, Bid, pid);
    }
    ASSERT_TRUE(preview());
    const report::ReportDocument& document = output.previews.back();
    const int pages = document.pageCount();
    ASSERT_GE(pages, 3);
    for (int page = 0; page < pages; ++page) {
        const QStringList texts = document.pages[size_t(page)].texts();
        EXPECT_TRUE(texts.contains(QString("Page %1").arg(page + 1)));
        EXPECT_TRUE(texts.contains(QString("of  %1").arg(pages)));
    }
}

TEST_F(BidSummaryTest, BidNumbersPrintWholeOrWithFourPlaces)
{
    for (auto [number, text] : {std::pair{17.0, "Bid number:  17"},
                                {17.25, "Bid number:  17.2500"},
                                {1042.5, "Bid number:  1042.5000"}}) {
        data.BidTable2.locate("BIDID", QVariant::fromValue<qint64>(Bid));
        data.BidTable2.edit();
        data.BidTable2.setNumber("BIDNO", number);
        data.BidTable2.post();
        selectBid(Bid);
        output.previews.clear();
        ASSERT_TRUE(preview());
        EXPECT_TRUE(previewTexts().contains(text)) << text;
        EXPECT_EQ(dialog->BidNumberText, QString(text).mid(13));
    }
}

TEST_F(BidSummaryTest, OtherItemsFollowTheSortChoiceAndTheExemption)
{
    bidItem(Bid, 1, "Delivery", 30, 1, 0, 0, false, false, true);
    otherSortBy = bids::OtherByDesc;
    ASSERT_TRUE(preview());
    QStringList texts = previewTexts();
    EXPECT_LT(texts.indexOf("Delivery"), texts.indexOf("Paint"));
    EXPECT_TRUE(texts.contains("Freight as labor"));

    otherSortBy = bids::OtherByType;
    bidItem(Bid, 3, "Exempting markup", 0, 1, 0, 0, false, true);
    output.previews.clear();
    ASSERT_TRUE(preview());
    texts = previewTexts();
    EXPECT_LT(texts.indexOf("Paint"), texts.indexOf("Delivery"));
    EXPECT_TRUE(texts.contains("Materials, No markup"));
    EXPECT_TRUE(texts.contains("Freight as labor, No markup"));
}

TEST_F(BidSummaryTest, ABidPricedElsewhereIsNotShown)
{
    QLockFile other(QDir(data.CostrelDatabase.folder()).filePath("pricing.lck"));
    ASSERT_TRUE(other.tryLock(0));
    ASSERT_TRUE(dialog->OpenBidSummary(nullptr, true));
    dialog->LockWaitMs = 0;
    EXPECT_FALSE(dialog->RunReport(false));
    dialog->FormClose();
    EXPECT_TRUE(output.previews.empty());
    EXPECT_TRUE(messages.texts().contains(bids::PricingBusyMessage));
    EXPECT_EQ(numberOf(data.BidTable2, "BIDID", Bid, "GTOTAL"), 0);
}

TEST_F(BidSummaryTest, ThePdfReadsBackWithAnIndependentReader)
{
    // Letter portrait, then A4 landscape: the right-hand column follows the paper's edge.
    add(data.ParamsTable, [](TableComponent& t) { t.setInteger("PAPERO", 0); });
    for (int code : {0, 5}) {
        data.ParamsTable.edit();
        data.ParamsTable.setInteger("PAPERO", code);
        data.ParamsTable.post();
        ASSERT_TRUE(preview());
        const QString pdf = folder.path() + QString("/summary-%1.pdf").arg(code);
        QString error;
        ASSERT_TRUE(report::writePdf(output.previews.back(), pdf, &error)) << error.toStdString();
        QProcess process;
        process.start("pdftotext", {"-layout", pdf, "-"});
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        for (const char* expected :
             {"Bid Summary for Acme: Spring works", "Bid number: 17", "Grand total: $460.24",
              "Total Roofer @ $40.00 per hour: $80.00", "Profit @ 10.000 %: $41.00"})
            EXPECT_TRUE(text.simplified().contains(expected)) << expected << "\n" << text.toStdString();
        const report::ReportDocument& document = output.previews.back();
        const report::TextItem* grand = document.pages.back().findText("Grand total:  $460.24");
        ASSERT_NE(grand, nullptr);
        EXPECT_NEAR(grand->rect.right(), report::MarginUnits + document.setup.printableSize().width(), 1.0)
            << code;
        if (const QByteArray shots = qgetenv("COSTREL_SHOT_DIR"); !shots.isEmpty()) {
            const QString kept = QString::fromLocal8Bit(shots) + QString("/bid-summary-%1.pdf").arg(code);
            QFile::remove(kept);
            QFile::copy(pdf, kept);
        }
    }
}

} // namespace
} // namespace costrel::reports::test
