// A "+" whose new record the disk refuses (a size limit, as a full disk): the box says that no row
// was added, the cursor goes back to the part it stood on, and what is typed next, meant for the new
// row, changes no part. The table file is compared byte by byte.
#include "support/write_limits.h"
#include "typing_fixture.h"

namespace costrel::test {
namespace {

using widgets::NavigateButton;

class RefusedNewRow : public TypingFixture {};

TEST_F(RefusedNewRow, APlusTheDiskRefusesAddsNothingAndChangesNothing)
{
    putRecords("parts.DBF", {{{"PARTID", 1}, {"CODE", "P1"}}, {{"PARTID", 2}, {"CODE", "P2"}}});
    restart();
    showTab(screen().Materials);
    widgets::DBGrid* parts = screen().PartsGrid;
    auto* navigator = screen().findChild<widgets::DBNavigator*>("PartsNavigator");
    ASSERT_NE(navigator, nullptr);
    clickCell(parts, 1, column(parts, "CODE"));
    const QByteArray before = fileBytes("parts.DBF");

    {
        const FileSizeLimit full(before.size());
        press(navigator, NavigateButton::Insert);
        typeKeys("newp\r");
    }

    ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join("|").toStdString();
    EXPECT_TRUE(boxes.texts().front().contains("File too large")) << boxes.texts().front().toStdString();
    EXPECT_TRUE(boxes.texts().front().contains("No row was added to parts.DBF"))
        << boxes.texts().front().toStdString();
    boxes.clear();
    EXPECT_EQ(fileBytes("parts.DBF"), before);
    EXPECT_EQ(parts->model()->rowCount(), 2);
    EXPECT_EQ(parts->gridModel().currentRow(), 1);
    EXPECT_EQ(values("parts.DBF", "CODE"), QStringList({"P1", "P2"}));

    // The disk takes it again: the same "+" and typing add the part.
    press(navigator, NavigateButton::Insert);
    typeKeys("newp\r");
    showTab(screen().Utilities);
    EXPECT_EQ(values("parts.DBF", "CODE"), QStringList({"P1", "P2", "NEWP"}));
    restart();
    EXPECT_EQ(values("parts.DBF", "CODE"), QStringList({"P1", "P2", "NEWP"}));
}

} // namespace
} // namespace costrel::test
