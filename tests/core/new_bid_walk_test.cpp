// The help page's walk of the Bid contents tab, by clicks: "Create a bid in the bids grid, then add
// estimates and other items to it". "+" on the bid list stores the bid at once, numbered after the
// last number given, so that "Add estimate to bid", "Add other item to bid" and "Print / export bid
// summary" act on it straight away; the files are read back with an independent reader.
#include "bids/bid_contents_page.h"
#include "reports/reports_fixture.h"
#include "support/dbf_rows.h"
#include "support/test_clock.h"
#include "support/write_limits.h"
#include "typing_fixture.h"

#include <QPushButton>
#include <QRadioButton>

namespace costrel::test {
namespace {

using widgets::NavigateButton;

class NewBidWalk : public TypingFixture {
protected:
    void SetUp() override
    {
        TypingFixture::SetUp();
        putRecords("company.dbf", {{{"CID", 1}, {"NAME", "Willowbrook Terrace"}}});
        putRecords("projects.dbf",
                   {{{"PID", 120}, {"CID", 1}, {"DESC", "Rooftop units"}, {"DATE", QDate(2026, 2, 2)}}});
        putRecords("other.DBF", {{{"OTHERID", 21}, {"TYPE", 0}, {"DESC", "Crane rental"}, {"PRICE", 900}}});
        restart();
        numberBidsInTurnFrom(41);
        showTab(screen().BidContents);
    }
    QAbstractButton* button(const char* name)
    {
        auto* found = screen().BidContents->findChild<QAbstractButton*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    widgets::DBNavigator* navigator(const char* name)
    {
        return screen().findChild<widgets::DBNavigator*>(QLatin1String(name));
    }
    widgets::DBGrid* grid(const char* name)
    {
        return screen().findChild<widgets::DBGrid*>(QLatin1String(name));
    }
    double lastNumberGiven()
    {
        const QList<QVariantMap> options = dbfRows(screen().State.ParametersFolder + "/params.dbf");
        return options.size() == 1 ? options[0].value("BIDNO").toDouble() : -1;
    }
};

TEST_F(NewBidWalk, ABidMadeWithPlusTakesEstimatesAndOtherItemsAtOnce)
{
    const TestClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
    press(navigator("BidNavigator"), NavigateButton::Insert);
    QList<QVariantMap> bids = live("bid.dbf");
    ASSERT_EQ(bids.size(), 1) << "the + stored no bid";
    EXPECT_EQ(bids[0].value("DESC").toString(), "Willowbrook Terrace Bid 1");
    EXPECT_EQ(bids[0].value("BIDNO").toDouble(), 42);
    EXPECT_EQ(bids[0].value("BIDCN").toDouble(), 42);
    EXPECT_EQ(bids[0].value("SDATE").toString(), "Mar 05, 2026");
    EXPECT_EQ(bids[0].value("DATE").toDate(), QDate(2026, 3, 5));
    EXPECT_EQ(bids[0].value("CID").toLongLong(), 1);
    EXPECT_EQ(lastNumberGiven(), 42);
    EXPECT_EQ(screen().statusText(0).left(6), "1 bids");
    const qint64 first = bids[0].value("BIDID").toLongLong();

    // Straight away: the estimate selected in the list goes into the new bid.
    clickCell(grid("ProjectGrid2"), 0, column(grid("ProjectGrid2"), "DESC"));
    press(button("AddEstimateToBid"));
    QList<QVariantMap> links = live("iproj.dbf");
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].value("BIDID").toLongLong(), first);
    EXPECT_EQ(links[0].value("PID").toLongLong(), 120);
    EXPECT_EQ(screen().statusText(1), "Rooftop units added to bid");
    press(button("AddEstimateToBid"));
    EXPECT_EQ(screen().statusText(1), "Rooftop units already in bid");
    EXPECT_EQ(live("iproj.dbf").size(), 1);

    // A new other item, stored by its "+", goes into the bid just as straight.
    press(navigator("OtherNavigator"), NavigateButton::Insert);
    const QList<QVariantMap> items = live("other.DBF");
    ASSERT_EQ(items.size(), 2);
    press(button("AddOtherToBid"));
    links = live("iother.DBF");
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].value("BIDID").toLongLong(), first);
    EXPECT_EQ(links[0].value("OTHERID").toLongLong(), items[1].value("OTHERID").toLongLong());
    EXPECT_EQ(screen().statusText(1), " added to bid");

    // "Restrict to selected bid" shows what the bid holds; "Show all" everything again.
    auto choose = [&](const char* text) {
        for (QRadioButton* choice :
             screen().findChild<QWidget*>("EstimateSelection")->findChildren<QRadioButton*>())
            if (choice->text() == QLatin1String(text))
                QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(6, choice->height() / 2));
        settle();
    };
    choose("Restrict to selected bid");
    EXPECT_EQ(grid("ProjectGrid2")->model()->rowCount(), 1);
    EXPECT_EQ(grid("OtherGrid")->model()->rowCount(), 1);
    choose("Show all");
    EXPECT_EQ(grid("OtherGrid")->model()->rowCount(), 2);

    // A second bid, then a click on the first: two live bids, the first current again.
    press(navigator("BidNavigator"), NavigateButton::Insert);
    widgets::DBGrid* bidGrid = grid("BidGrid");
    const int firstRow = bidGrid->currentIndex().row() == 0 ? 1 : 0;
    clickCell(bidGrid, firstRow, column(bidGrid, "DESC"));
    bids = live("bid.dbf");
    ASSERT_EQ(bids.size(), 2);
    EXPECT_EQ(bids[1].value("DESC").toString(), "Willowbrook Terrace Bid 2");
    EXPECT_EQ(bids[1].value("BIDNO").toDouble(), 43);
    EXPECT_EQ(lastNumberGiven(), 43);
    EXPECT_EQ(screen().State.CurrentIds[data::RecordKind::Bids], first);
    EXPECT_EQ(screen().statusText(0).left(6), "2 bids");
    restart();
    EXPECT_EQ(live("bid.dbf").size(), 2);
    EXPECT_EQ(live("iproj.dbf").size(), 1);
    EXPECT_EQ(live("iother.DBF").size(), 1);
}

// "+" and at once "Print / export bid summary", Preview: the preview shows the number and date
// stored with the new bid.
TEST_F(NewBidWalk, TheSummaryOfANewBidShowsItsStoredNumberAndDate)
{
    const TestClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
    press(navigator("BidNavigator"), NavigateButton::Insert);
    reports::test::CapturedOutput output;
    bool opened = false;
    whileModal([&] { press(button("CallPrintPreviewBidSummary")); },
               [&](QWidget* dialog) {
                   opened = true;
                   dialog->findChild<QPushButton*>("PreviewBidSummary")->click();
                   dialog->close();
               });
    settle();
    ASSERT_TRUE(opened);
    ASSERT_EQ(output.previews.size(), 1u);
    QStringList texts;
    for (const report::ReportPage& page : output.previews.front().pages)
        texts += page.texts();
    const QString text = texts.join('\n');
    for (const char* expected : {"Bid number:  42", "3/5/2026", "Willowbrook Terrace Bid 1"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " not in\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Bid number:  0"))) << text.toStdString();
}

// A "+" the disk refuses (a size limit, as a full disk): the box gives the reason, no bid is stored
// and the last number given stays; the next "+" gives the number that was due.
TEST_F(NewBidWalk, APlusTheDiskRefusesStoresNoBidAndUsesNoNumber)
{
    {
        const FileSizeLimit full(1024);
        press(navigator("BidNavigator"), NavigateButton::Insert);
    }
    ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join('|').toStdString();
    EXPECT_TRUE(boxes.texts().front().contains("File too large")) << boxes.texts().front().toStdString();
    boxes.clear();
    EXPECT_EQ(rows("bid.dbf").size(), 0);
    EXPECT_EQ(grid("BidGrid")->model()->rowCount(), 0);
    EXPECT_EQ(lastNumberGiven(), 41);
    EXPECT_EQ(screen().statusText(0).left(6), "0 bids");

    press(navigator("BidNavigator"), NavigateButton::Insert);
    const QList<QVariantMap> bids = rows("bid.dbf");
    ASSERT_EQ(bids.size(), 1);
    EXPECT_EQ(bids[0].value("BIDNO").toDouble(), 42);
    EXPECT_EQ(lastNumberGiven(), 42);
}

} // namespace
} // namespace costrel::test
