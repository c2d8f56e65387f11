// What the window says follows what the user just did: a bid's new name in the status, a bid's new
// date on the Bid document tab, and the typing after "+" on the other items going into the new row's
// first column wherever the cursor stood.
#include "bids/bid_contents_page.h"
#include "bids/bid_dialogs.h"
#include "bids/bid_document_page.h"
#include "typing_fixture.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace costrel::test {
namespace {

using widgets::NavigateButton;

class TextsFollow : public TypingFixture {
protected:
    void seedBid()
    {
        putRecords("company.dbf", {{{"CID", 1}, {"NAME", "Maple Ridge"}}});
        putRecords("bid.dbf", {{{"BIDID", 11},
                                {"CID", 1},
                                {"DESC", "Maple Ridge Bid 1"},
                                {"BIDNO", 42},
                                {"DATE", QDate(2024, 3, 31)},
                                {"SDATE", "Mar 31, 2024"}}});
        putRecords("other.DBF",
                   {{{"OTHERID", 21}, {"TYPE", 1}, {"DESC", "Permit"}, {"QTY", 1}, {"PRICE", 250}}});
        restart();
        showTab(screen().BidContents);
    }
};

TEST_F(TextsFollow, TheStatusNamesABidByTheNameJustTyped)
{
    seedBid();
    widgets::DBGrid* bids = screen().BidGrid;
    clickCell(bids, 0, column(bids, "DESC"));
    ASSERT_EQ(screen().statusText(0), "1 bids, Maple Ridge Bid 1 selected");
    typeKeys(QStringLiteral("\x02") + "Spring job\r");
    EXPECT_EQ(values("bid.dbf", "DESC"), QStringList({"Spring job"}));
    EXPECT_EQ(screen().statusText(0), "1 bids, Spring job selected");
}

TEST_F(TextsFollow, TheBidDocumentShowsTheDateTheDateDialogGave)
{
    seedBid();
    widgets::DBGrid* bids = screen().BidGrid;
    const QModelIndex cell = bids->model()->index(0, column(bids, "SDATE"));
    clickCell(bids, 0, cell.column());
    whileModal(
        [&] { QTest::mouseDClick(bids->viewport(), Qt::LeftButton, {}, bids->visualRect(cell).center()); },
        [&](QWidget* dialog) {
            auto* date = qobject_cast<bids::TEditBidDate*>(dialog);
            ASSERT_NE(date, nullptr);
            QTest::mouseClick(date->DateUp, Qt::LeftButton);
            QTest::mouseClick(date->Ok, Qt::LeftButton);
        });
    showTab(screen().BidDocument);
    EXPECT_EQ(screen().BidDocumentTab->DatePicker->date(), QDate(2024, 4, 1));
}

// Wherever the cursor stood on the other items, the typing after "+" starts at the new row's first
// column that takes typing, as on every other list: the quantity, then the amount and description.
TEST_F(TextsFollow, PlusOnTheOtherItemsStartsTheNewRowAtItsFirstColumn)
{
    seedBid();
    widgets::DBGrid* others = screen().OtherGrid;
    for (const char* current : {"DESC", "PRICE", "QTY"}) {
        SCOPED_TRACE(current);
        clickCell(others, 0, column(others, current));
        press(screen().BidsTab->OtherNavigator, NavigateButton::Insert);
        ASSERT_EQ(QApplication::focusWidget(), others);
        const QModelIndex at = others->currentIndex();
        EXPECT_EQ(at.row(), others->gridModel().currentRow());
        for (int c = 0; c < at.column(); ++c)
            EXPECT_FALSE(others->model()->flags(others->model()->index(at.row(), c)) & Qt::ItemIsEditable)
                << "column " << c << " could take the typing";
        typeKeys(QStringLiteral("2\t10\t") + current + "\r");
        showTab(screen().Utilities);
        showTab(screen().BidContents);
    }
    EXPECT_EQ(values("other.DBF", "DESC"), QStringList({"Permit", "DESC", "PRICE", "QTY"}));
}

} // namespace
} // namespace costrel::test
