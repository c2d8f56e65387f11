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

// Wherever the cursor stood on the other items, the typing after "+" starts in the new row's
// description (type and detail are set by buttons, the quantity by the type): a typed text is never
// refused as a number. Shift+Tab goes back to the amount and the quantity.
TEST_F(TextsFollow, PlusOnTheOtherItemsStartsTheNewRowAtItsDescription)
{
    seedBid();
    widgets::DBGrid* others = screen().OtherGrid;
    const char* const currents[] = {"DESC", "PRICE", "QTY", "cType"};
    for (const char* current : currents) {
        SCOPED_TRACE(current);
        clickCell(others, 0, column(others, current));
        press(screen().BidsTab->OtherNavigator, NavigateButton::Insert);
        ASSERT_EQ(QApplication::focusWidget(), others);
        const QModelIndex at = others->currentIndex();
        EXPECT_EQ(at.row(), others->gridModel().currentRow());
        EXPECT_EQ(at.column(), column(others, "DESC"));
        typeKeys(QString::fromLatin1(current) + "\x19"
                                                "10\x19"
                                                "2\r");
        EXPECT_EQ(boxes.texts(), QStringList());
        showTab(screen().Utilities);
        showTab(screen().BidContents);
    }
    const QList<QVariantMap> items = rows("other.DBF");
    ASSERT_EQ(items.size(), 5);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(items[i].value("DESC").toString(), QString::fromLatin1(currents[i - 1]));
        EXPECT_DOUBLE_EQ(items[i].value("PRICE").toDouble(), 10.0);
        EXPECT_DOUBLE_EQ(items[i].value("QTY").toDouble(), 2.0);
    }
}

} // namespace
} // namespace costrel::test
