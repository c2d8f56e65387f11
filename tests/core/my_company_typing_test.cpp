// The My company tab of a new database, filled in as a user does it: clicks into the boxes and typed
// keys. The first typing makes the single company record; the file is read back by another reader.
#include "core/main_screen.h"
#include "platform/dbf/table.h"
#include "program_fixture.h"
#include "reports/report_run.h"
#include "support/dbf_rows.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"
#include "window_steps.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace costrel;

namespace {

using test::clickTab;
using test::settle;

void typeInto(QLineEdit* edit, const QString& text)
{
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    QTest::keyClicks(edit, text);
    settle();
}

} // namespace

TEST(MyCompanyTyping, ANewDatabaseTakesTheCompanyAsTypedAndTheReportsHeadWithIt)
{
    test::StartedProgram program;
    core::TMainScreen& screen = program.screen;
    test::MessageRecorder& boxes = program.boxes;
    ASSERT_TRUE(program.start());
    boxes.clear();
    const QString file = dbf::resolveTablePath(screen.State.DataFolder, QStringLiteral("mycomp.dbf"));
    ASSERT_TRUE(test::dbfRows(file).isEmpty());

    clickTab(screen, screen.MySelf);
    const std::pair<const char*, QString> typed[] = {
        {"DBEdit15", "Marlow Electric"},
        {"DBEdit45", "Dana Marlow"},
        {"DBEdit19", "12 Mill Road"},
        {"DBEdit21", "Hillside"},
        {"DBEdit22", "on"},
        {"DBEdit11", "k1a 0b1"},
        {"DBEdit17", "555-0100"},
        {"DBEdit18", "office@marlow.example"},
    };
    for (const auto& [name, text] : typed) {
        auto* edit = screen.MySelf->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        EXPECT_TRUE(edit->isEnabled()) << name;
        typeInto(edit, text);
        const bool upper = QByteArray(name) == "DBEdit22" || QByteArray(name) == "DBEdit11";
        EXPECT_EQ(edit->text(), upper ? text.toUpper() : text) << name;
    }
    EXPECT_NE(screen.State.MyCompanyId, 0);
    clickTab(screen, screen.Estimate); // leaving the tab saves the record

    const QList<QVariantMap> records = test::dbfRows(file);
    ASSERT_EQ(records.size(), 1);
    const QVariantMap& company = records.first();
    EXPECT_EQ(company.value("MYCOMPY").toString(), "Marlow Electric");
    EXPECT_EQ(company.value("MYCONTACT").toString(), "Dana Marlow");
    EXPECT_EQ(company.value("MYADDR1").toString(), "12 Mill Road");
    EXPECT_EQ(company.value("MYCITY").toString(), "Hillside");
    EXPECT_EQ(company.value("MYSTATE").toString(), "ON");
    EXPECT_EQ(company.value("MYPOSTAL").toString(), "K1A 0B1");
    EXPECT_EQ(company.value("MYPHONE").toString(), "555-0100");
    EXPECT_EQ(company.value("MYEMAIL").toString(), "office@marlow.example");
    EXPECT_EQ(company.value("CID").toLongLong(), screen.State.MyCompanyId);
    EXPECT_GT(company.value("UPDATE").toDouble(), 0.0);

    // The sender of the bid document's e-mail and the head of the printed reports.
    EXPECT_EQ(screen.State.OwnCompanyName.trimmed(), "Marlow Electric");
    EXPECT_EQ(reports::readCurrentEstimateTexts(*screen.Data).company.trimmed(), "Marlow Electric");

    // Back on the tab the boxes show the record, and a change is kept in the same record.
    clickTab(screen, screen.MySelf);
    auto* city = screen.MySelf->findChild<QLineEdit*>(QStringLiteral("DBEdit21"));
    EXPECT_EQ(city->text().trimmed(), "Hillside");
    QTest::mouseClick(city, Qt::LeftButton, {}, QPoint(5, city->height() / 2));
    QTest::keyClick(city, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(city, "Lakeside");
    clickTab(screen, screen.Customers);
    const QList<QVariantMap> again = test::dbfRows(file);
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.first().value("MYCITY").toString(), "Lakeside");
    EXPECT_EQ(again.first().value("MYCOMPY").toString(), "Marlow Electric");
    EXPECT_EQ(boxes.texts(), QStringList());
}
