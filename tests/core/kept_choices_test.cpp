// What the user chose outside the grid cells stays chosen, through the window and across starts: an
// other item's quantity per bid whichever way the current bid changes, the bid document's addendum
// and description boxes, removed catalog records, and the captions that name the current estimate and
// bid. The table files are read back with dbfread.
#include "bids/bid_contents_page.h"
#include "bids/bid_document_page.h"
#include "estimates/estimate_page.h"
#include "platform/widgets/fitted_title.h"
#include "platform/widgets/radio_group.h"
#include "typing_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>

namespace costrel::test {
namespace {

using widgets::NavigateButton;
using Fields = std::vector<std::pair<const char*, QVariant>>;

class KeptChoices : public TypingFixture {
protected:
    // Records written straight into a table file, as another workstation or an earlier run left them;
    // the program sees them after the next start.
    void put(const char* file, const std::vector<Fields>& records) { putRecords(file, records); }
    QByteArray bytes(const char* file) { return fileBytes(file); }

    // The row of a grid whose cell of the field shows the text.
    static int rowOf(widgets::DBGrid* grid, const char* field, const QString& text)
    {
        const int c = gridColumn(grid, field);
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, c).data().toString().trimmed() == text)
                return r;
        return -1;
    }

    static QStringList shown(widgets::DBGrid* grid, const char* field)
    {
        QStringList out;
        const int c = gridColumn(grid, field);
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, c).data().toString().trimmed();
        return out;
    }

    void clickRow(widgets::DBGrid* grid, const char* field, const QString& text)
    {
        const int row = rowOf(grid, field, text);
        ASSERT_GE(row, 0) << text.toStdString();
        clickCell(grid, row, gridColumn(grid, field));
    }

    // Two customers, each with a bid, and one freight item linked to both bids at 35; Maple Ridge has
    // a second bid holding it at 4. The program is started again over them.
    void seedBids()
    {
        put("company.dbf",
            {{{"CID", 1}, {"NAME", "Maple Ridge"}}, {{"CID", 2}, {"NAME", "Desert Vista HOA"}}});
        put("bid.dbf", {{{"BIDID", 11}, {"CID", 1}, {"DESC", "Maple Ridge Bid 1"}},
                        {{"BIDID", 12}, {"CID", 1}, {"DESC", "Maple Ridge Bid 2"}},
                        {{"BIDID", 21}, {"CID", 2}, {"DESC", "Desert Vista HOA Bid 1"}}});
        put("other.DBF", {{{"OTHERID", 7},
                           {"TYPE", 1},
                           {"DESC", "Trailer freight per mile"},
                           {"QTY", 35},
                           {"PRICE", 1.85}},
                          {{"OTHERID", 8}, {"TYPE", 0}, {"DESC", "Permit"}, {"QTY", 1}, {"PRICE", 250}}});
        put("iother.DBF", {{{"IOTHERID", 101}, {"BIDID", 11}, {"OTHERID", 7}, {"QTY", 35}},
                           {{"IOTHERID", 102}, {"BIDID", 12}, {"OTHERID", 7}, {"QTY", 4}},
                           {{"IOTHERID", 103}, {"BIDID", 21}, {"OTHERID", 7}, {"QTY", 35}}});
        restart();
    }

    void chooseCustomer(const char* name) { clickRow(bidPage().CustomerGrid2, "NAME", QLatin1String(name)); }
    void chooseBid(const char* desc) { clickRow(screen().BidGrid, "DESC", QLatin1String(desc)); }

    // A click on a radio button's circle, where a user clicks it.
    static void choose(QRadioButton* button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        settle();
    }

    bids::BidContentsPage& bidPage() { return *screen().BidsTab; }
    bids::BidDocumentPage& documentPage() { return *screen().BidDocumentTab; }
};

class BidQuantities : public KeptChoices {
protected:
    void SetUp() override
    {
        KeptChoices::SetUp();
        seedBids();
        showTab(screen().BidContents);
    }

    widgets::DBGrid* others() { return screen().OtherGrid; }

    double quantityShown()
    {
        const int row = rowOf(others(), "DESC", "Trailer freight per mile");
        return row < 0
                   ? -1
                   : others()->model()->index(row, gridColumn(others(), "QTY")).data().toString().toDouble();
    }

    void typeQuantity(const QString& quantity)
    {
        const int row = rowOf(others(), "DESC", "Trailer freight per mile");
        ASSERT_GE(row, 0);
        typeInCell(others(), row, gridColumn(others(), "QTY"), quantity + "\r");
    }

    // The freight item's link quantity of each bid, as stored.
    std::map<int, double> links()
    {
        std::map<int, double> out;
        for (const QVariantMap& row : rows("iother.DBF"))
            if (row.value("OTHERID").toInt() == 7 && !row.value("DELETEDX").toBool())
                out[row.value("BIDID").toInt()] = row.value("QTY").toDouble();
        return out;
    }
};

TEST_F(BidQuantities, TheGridShowsAndStoresTheCurrentBidsQuantityWhicheverWayTheBidChanges)
{
    chooseCustomer("Maple Ridge");
    chooseBid("Maple Ridge Bid 1");
    EXPECT_EQ(quantityShown(), 35);
    typeQuantity("20");
    EXPECT_EQ(links(), (std::map<int, double>{{11, 20}, {12, 4}, {21, 35}}));

    // A click on another customer makes its bid current.
    chooseCustomer("Desert Vista HOA");
    EXPECT_EQ(quantityShown(), 35);
    EXPECT_EQ(screen().statusText(0), "1 bids, Desert Vista HOA Bid 1 selected");
    typeQuantity("20");
    EXPECT_EQ(links(), (std::map<int, double>{{11, 20}, {12, 4}, {21, 20}}));

    chooseCustomer("Maple Ridge");
    EXPECT_EQ(quantityShown(), 20);
    EXPECT_EQ(screen().statusText(0).left(8), "2 bids, ");
    // A click in the bid grid.
    chooseBid("Maple Ridge Bid 2");
    EXPECT_EQ(quantityShown(), 4);
    typeQuantity("6");
    EXPECT_EQ(links(), (std::map<int, double>{{11, 20}, {12, 6}, {21, 20}}));
    chooseBid("Maple Ridge Bid 1");
    EXPECT_EQ(quantityShown(), 20);

    // "Restrict to selected bid" shows the bid's items with its quantities, and stores into its link.
    choose(bidPage().EstimateSelection->findChildren<QRadioButton*>().value(1));
    EXPECT_EQ(others()->model()->rowCount(), 1);
    EXPECT_EQ(screen().statusText(1), "1 other items");
    EXPECT_EQ(quantityShown(), 20);
    chooseCustomer("Desert Vista HOA");
    EXPECT_EQ(quantityShown(), 20);
    typeQuantity("12");
    EXPECT_EQ(links(), (std::map<int, double>{{11, 20}, {12, 6}, {21, 12}}));
    chooseCustomer("Maple Ridge");
    EXPECT_EQ(quantityShown(), 20);
}

// A start on the Bid contents tab shows the remembered bid's quantities, also when another
// workstation changed them meanwhile.
TEST_F(BidQuantities, AStartShowsTheRememberedBidsQuantity)
{
    chooseCustomer("Desert Vista HOA");
    EXPECT_EQ(quantityShown(), 35);
    chooseCustomer("Maple Ridge");
    chooseBid("Maple Ridge Bid 2");
    EXPECT_EQ(quantityShown(), 4);
    // Another workstation gives that bid's freight 9 while this one runs; then a close and a start.
    {
        dataset::TableComponent t;
        t.setDatabase(&data().CostrelDatabase);
        t.setTableName("iother.DBF");
        t.open();
        ASSERT_TRUE(t.locate("IOTHERID", 102));
        t.edit();
        t.setNumber("QTY", 9);
        t.post();
        t.close();
    }
    restart();
    EXPECT_EQ(screen().TabControl->currentWidget(), screen().BidContents);
    EXPECT_EQ(quantityShown(), 9);
    typeQuantity("3");
    EXPECT_EQ(links(), (std::map<int, double>{{11, 35}, {12, 3}, {21, 35}}));
}

// The addendum choice and the two description boxes of two bids with different choices survive ten
// starts, each on another tab; a start and a close write nothing into bid.dbf.
TEST_F(KeptChoices, TheAddendumAndTheDescriptionBoxesSurviveRestarts)
{
    seedBids();
    struct Choice {
        int addendum;
        bool totals, summary;
    };
    const std::map<int, Choice> chosen{{11, {1, true, false}}, {12, {2, false, true}}};
    const std::map<int, const char*> names{{11, "Maple Ridge Bid 1"}, {12, "Maple Ridge Bid 2"}};
    showTab(screen().BidContents);
    chooseCustomer("Maple Ridge");
    for (const auto& [bid, c] : chosen) {
        showTab(screen().BidContents);
        chooseBid(names.at(bid));
        showTab(screen().BidDocument);
        choose(documentPage().LineItemsSelection->findChildren<QRadioButton*>().value(c.addendum));
        ASSERT_EQ(documentPage().LineItemsSelection->itemIndex(), c.addendum);
        if (c.totals)
            press(documentPage().PutTotalsInDesc);
        if (c.summary)
            press(documentPage().PutEstimateSummaryInDesc);
    }
    auto expectStored = [&](const char* when) {
        for (const QVariantMap& row : rows("bid.dbf")) {
            const auto c = chosen.find(row.value("BIDID").toInt());
            if (c == chosen.end())
                continue;
            EXPECT_EQ(row.value("BDPF").toInt(), c->second.addendum) << when << " bid " << c->first;
            EXPECT_EQ(row.value("NEW").toBool(), c->second.totals) << when << " bid " << c->first;
            EXPECT_EQ(row.value("S4").toBool(), c->second.summary) << when << " bid " << c->first;
        }
    };
    auto expectShown = [&](int start) -> int {
        showTab(screen().BidDocument);
        const int bid = static_cast<int>(data().BidTable.integer("BIDID"));
        if (chosen.count(bid) != 1) {
            ADD_FAILURE() << "start " << start << ": no bid of the two is current";
            return 0;
        }
        const Choice& c = chosen.at(bid);
        EXPECT_EQ(documentPage().LineItemsSelection->itemIndex(), c.addendum) << "start " << start;
        EXPECT_EQ(documentPage().PutTotalsInDesc->isChecked(), c.totals) << "start " << start;
        EXPECT_EQ(documentPage().PutEstimateSummaryInDesc->isChecked(), c.summary) << "start " << start;
        return bid;
    };
    expectStored("chosen");
    // The close stamps the bids the choices changed.
    restart();
    expectStored("after the close that stamps them");
    QWidget* core::TMainScreen::*const tabs[] = {
        &core::TMainScreen::Customers,  &core::TMainScreen::Estimate,    &core::TMainScreen::Materials,
        &core::TMainScreen::LaborRates, &core::TMainScreen::BidContents, &core::TMainScreen::BidDocument,
        &core::TMainScreen::MySelf,     &core::TMainScreen::Utilities};
    for (int start = 0; start < 10; ++start) {
        // The other bid becomes current, then the program is closed on a tab and started again.
        showTab(screen().BidContents);
        const int current = static_cast<int>(data().BidTable.integer("BIDID"));
        chooseBid(names.at(current == 11 ? 12 : 11));
        QWidget* core::TMainScreen::*tab = tabs[start % 8];
        showTab(screen().*tab);
        const QByteArray before = bytes("bid.dbf");
        restart();
        EXPECT_EQ(screen().TabControl->currentWidget(), screen().*tab) << "start " << start;
        EXPECT_EQ(bytes("bid.dbf"), before) << "start " << start << " wrote into bid.dbf";
        expectStored("after a start");
        EXPECT_EQ(expectShown(start), current == 11 ? 12 : 11);
    }
}

// Removed labor rates, parts, labor items and assemblies are never listed after a start, whatever tab
// it opens on, and "+" on the labor items never prices the new item by a removed rate.
TEST_F(KeptChoices, RemovedCatalogRecordsStayHiddenAfterEveryStart)
{
    put("rates.DBF", {{{"RATEID", 1}, {"RATE", 20}, {"DESC", "Old helper rate"}, {"DELETEDX", true}},
                      {{"RATEID", 2}, {"RATE", 45}, {"DESC", "Journeyman"}}});
    put("parts.DBF",
        {{{"PARTID", 1}, {"CODE", "P-GONE"}, {"DELETEDX", true}}, {{"PARTID", 2}, {"CODE", "P-LIVE"}}});
    put("labor.dbf", {{{"LABORID", 1}, {"CODE", "L-GONE"}, {"RATEID", 1}, {"DELETEDX", true}},
                      {{"LABORID", 2}, {"CODE", "L-LIVE"}, {"RATEID", 2}}});
    put("assy.DBF",
        {{{"ASSYID", 1}, {"CODE", "A-GONE"}, {"DELETEDX", true}}, {{"ASSYID", 2}, {"CODE", "A-LIVE"}}});
    QWidget* core::TMainScreen::*const tabs[] = {
        &core::TMainScreen::Customers,  &core::TMainScreen::Estimate,    &core::TMainScreen::Materials,
        &core::TMainScreen::LaborRates, &core::TMainScreen::BidContents, &core::TMainScreen::BidDocument,
        &core::TMainScreen::MySelf,     &core::TMainScreen::Utilities};
    for (int t = 0; t < 8; ++t) {
        showTab(screen().*tabs[t]);
        restart();
        auto grid = [this](const char* name) { return screen().findChild<widgets::DBGrid*>(name); };
        const QString name = screen().TabControl->currentWidget()->objectName();
        EXPECT_EQ(shown(grid("LaborRateGrid"), "DESC"), QStringList{"Journeyman"}) << name.toStdString();
        // Each list as its tab shows it, the Labor tab entered before and after the Materials tab.
        const std::pair<QWidget * core::TMainScreen::*, std::vector<std::pair<const char*, const char*>>>
            shownOn[] = {{&core::TMainScreen::LaborRates,
                          {{"LaborRateGrid", "DESC"}, {"LaborItemGrid", "CODE"}, {"AssyGrid2", "CODE"}}},
                         {&core::TMainScreen::Materials, {{"PartsGrid", "CODE"}, {"AssyGrid1", "CODE"}}},
                         {&core::TMainScreen::LaborRates,
                          {{"LaborRateGrid", "DESC"}, {"LaborItemGrid", "CODE"}, {"AssyGrid2", "CODE"}}}};
        for (const auto& [tab, lists] : shownOn) {
            showTab(screen().*tab);
            for (const auto& [list, field] : lists)
                for (const QString& text : shown(grid(list), field))
                    EXPECT_FALSE(text.contains("GONE") || text.contains("Old helper"))
                        << "started on " << name.toStdString() << ", " << list << ": " << text.toStdString();
        }
    }
    // Started on the Labor tab, "+" on the labor items takes the live rate.
    showTab(screen().LaborRates);
    restart();
    press(screen().findChild<widgets::DBNavigator*>("LaborNavigator"), NavigateButton::Insert);
    typeKeys("l9\tNew labor\r");
    showTab(screen().Utilities);
    bool found = false;
    for (const QVariantMap& row : rows("labor.dbf"))
        if (row.value("CODE").toString().trimmed() == "L9") {
            found = true;
            EXPECT_EQ(row.value("RATEID").toInt(), 2);
        }
    EXPECT_TRUE(found);
}

// A new description typed into the "Select estimate" grid names the estimate in the window title, the
// item panel and the status bar at once.
TEST_F(KeptChoices, ARenamedEstimateIsNamedEverywhere)
{
    put("company.dbf", {{{"CID", 1}, {"NAME", "Maple Ridge"}}});
    put("projects.dbf", {{{"PID", 31}, {"CID", 1}, {"DESC", "Front yard"}, {"SDATE", "Mar 05, 2024"}}});
    restart();
    showTab(screen().Estimate);
    auto* estimates = screen().findChild<widgets::DBGrid*>("ProjectGrid");
    ASSERT_NE(estimates, nullptr);
    const int row = rowOf(estimates, "DESC", "Front yard");
    ASSERT_GE(row, 0);
    typeInCell(estimates, row, gridColumn(estimates, "DESC"), "Back yard\r");
    EXPECT_TRUE(screen().windowTitle().contains("Back yard")) << screen().windowTitle().toStdString();
    EXPECT_EQ(widgets::FullTitle(*screen().EstimatePanel), "Estimate items for Back yard");
    EXPECT_TRUE(screen().statusText(0).endsWith(":Back yard")) << screen().statusText(0).toStdString();

    // A customer named after "+" is named above its bids.
    showTab(screen().Customers);
    press(screen().findChild<widgets::DBNavigator*>("CustomerNavigator"), NavigateButton::Insert);
    typeKeys("Desert Vista HOA");
    showTab(screen().BidContents);
    EXPECT_EQ(screen().BidPanel->title(), "Bids for customer: Desert Vista HOA");
}

} // namespace
} // namespace costrel::test
