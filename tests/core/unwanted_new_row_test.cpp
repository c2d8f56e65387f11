// "+" on a list whose new row is left blank for typing begins a row that the table files do not see
// until something is stored into it: "+", a value typed, Esc (once, or twice) leaves every file of the
// data folder byte for byte as it was, on the spot and through a close; so does "+" with nothing
// typed, left by a click on another row, by a tab change or by a command of the list. "+" on a list
// that fills the new record in itself (bids, other items, bid templates) stores it at once, whole, and
// Esc or leaving it does not take it back. On every list "+", a value typed, Return stores the record,
// read back with dbfread and again after a start.
#include "bids/bid_contents_page.h"
#include "bids/bid_document_page.h"
#include "navigator_lists.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/radio_group.h"
#include "reports/bid_format.h"
#include "support/test_cases.h"
#include "typing_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>
#include <map>

namespace costrel::test {
namespace {

using widgets::NavigateButton;
using Fields = std::vector<std::pair<const char*, QVariant>>;

struct NewRowCase {
    NavigatorList list;
    const char* field;                                             // where the typed text lands
    std::vector<std::pair<const char*, std::vector<Fields>>> seed; // file, records
    const char* typed;
    const char* stored;  // the field's value once the typing is stored
    const char* command; // a button of the list's tab that acts on the current row
    // The field's value when "+" fills the record in and stores it at once (%1: the count of records
    // with the new one); none: a blank row.
    const char* filled = nullptr;
};

const Fields installer{{"RATEID", 2}, {"RATE", 40}, {"DESC", "Installer"}};

const NewRowCase newRowCases[] = {
    {PartsList,
     "CODE",
     {{"parts.DBF", {{{"PARTID", 1}, {"CODE", "P1"}, {"DESC", "Pipe"}}}}},
     "newp",
     "NEWP",
     "DupPart"},
    {LaborItemsList,
     "CODE",
     {{"rates.DBF", {installer}},
      {"labor.dbf", {{{"LABORID", 1}, {"CODE", "TRENCH"}, {"DESC", "Trench"}, {"RATEID", 2}}}}},
     "dig",
     "DIG",
     "DupLaborItem"},
    {LaborRatesList, "RATE", {{"rates.DBF", {installer}}}, "55", "55", "DeleteRate"},
    {AssembliesList,
     "CODE",
     {{"assy.DBF", {{{"ASSYID", 9}, {"CODE", "ZONE"}, {"DESC", "Sprinkler zone"}}}}},
     "zz",
     "ZZ",
     "DupAssy"},
    {LaborAssembliesList,
     "CODE",
     {{"rates.DBF", {installer}},
      {"assy.DBF", {{{"ASSYID", 9}, {"CODE", "ZONE"}, {"DESC", "Sprinkler zone"}}}}},
     "yy",
     "YY",
     "DupAssy2"},
    {OtherItemsList,
     "DESC",
     {{"other.DBF", {{{"OTHERID", 21}, {"TYPE", 1}, {"DESC", "Permit"}, {"PRICE", 250}}}}},
     "Dumpster",
     "Dumpster",
     "DupOtherItem",
     ""},
    {BidsList,
     "DESC",
     {{"company.dbf", {{{"CID", 1}, {"NAME", "Maple Ridge"}}}},
      {"bid.dbf", {{{"BIDID", 11}, {"CID", 1}, {"DESC", "Maple Ridge Bid 1"}, {"BIDNO", 42}}}},
      {"other.DBF", {{{"OTHERID", 21}, {"TYPE", 1}, {"DESC", "Permit"}, {"PRICE", 250}}}}},
     "Spring",
     "Spring",
     "AddOtherToBid",
     "Maple Ridge Bid %1"},
    {CustomersList,
     "NAME",
     {{"company.dbf", {{{"CID", 1}, {"NAME", "Maple Ridge"}}}}},
     "Alder Homes",
     "Alder Homes",
     "CustomerDelete"},
};

class UnwantedNewRow : public TypingFixture {
protected:
    void seed(const NewRowCase& c)
    {
        for (const auto& [file, records] : c.seed)
            putRecords(file, records);
        restart();
        showTab(screen().*c.list.page);
    }
    widgets::DBNavigator* navigator(const NewRowCase& c)
    {
        return screen().findChild<widgets::DBNavigator*>(QLatin1String(c.list.navigator));
    }
    widgets::DBGrid* grid(const NewRowCase& c)
    {
        return c.list.grid ? screen().findChild<widgets::DBGrid*>(QLatin1String(c.list.grid)) : nullptr;
    }
    // Every file of the data folder (tables, their index and memo files) by name.
    std::map<QString, QByteArray> folderBytes()
    {
        std::map<QString, QByteArray> files;
        const QDir folder(data().CostrelDatabase.folder());
        for (const QString& name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        }
        return files;
    }
    // The names of the files that differ from `before` (changed, made or gone), of the table's own
    // files only (same name, any extension) where `ofTable` is given.
    QStringList changedFiles(const std::map<QString, QByteArray>& before, const char* ofTable = nullptr)
    {
        const std::map<QString, QByteArray> now = folderBytes();
        QStringList names;
        for (const auto* side : {&before, &now})
            for (const auto& [name, bytes] : *side) {
                const auto other = (side == &before ? now : before).find(name);
                const bool differs =
                    other == (side == &before ? now : before).end() || other->second != bytes;
                const bool own = !ofTable || QFileInfo(name).completeBaseName().compare(
                                                 QFileInfo(QLatin1String(ofTable)).completeBaseName(),
                                                 Qt::CaseInsensitive) == 0;
                if (differs && own && !names.contains(name))
                    names << name;
            }
        return names;
    }
    // "+", with the focus checked where the typing is to land.
    void plus(const NewRowCase& c)
    {
        press(navigator(c), NavigateButton::Insert);
        if (widgets::DBGrid* list = grid(c)) {
            ASSERT_EQ(QApplication::focusWidget(), list);
            ASSERT_EQ(list->currentIndex().row(), list->gridModel().currentRow());
            EXPECT_EQ(list->gridModel().columns()[static_cast<size_t>(list->currentIndex().column())].field,
                      QLatin1String(c.field));
        } else {
            ASSERT_NE(qobject_cast<widgets::DBEdit*>(QApplication::focusWidget()), nullptr)
                << "the focus is not in the name box after +";
        }
    }
    QStringList storedValues(const NewRowCase& c) { return values(c.list.file, c.field); }
};

class NewRows : public UnwantedNewRow, public ::testing::WithParamInterface<NewRowCase> {};

QString filledValue(const NewRowCase& c, qsizetype count)
{
    const QString filled = QString::fromUtf8(c.filled);
    return filled.contains(QLatin1String("%1")) ? filled.arg(count) : filled;
}
class UnwantedNewRows : public NewRows {};
class WholeNewRows : public NewRows {};

std::vector<NewRowCase> casesWhere(bool filled)
{
    std::vector<NewRowCase> cases;
    for (const NewRowCase& c : newRowCases)
        if ((c.filled != nullptr) == filled)
            cases.push_back(c);
    return cases;
}

TEST_P(UnwantedNewRows, PlusTypingAndEscLeaveEveryFileAsItWas)
{
    const NewRowCase& c = GetParam();
    seed(c);
    widgets::DBGrid* list = grid(c);
    const int rows = list ? list->model()->rowCount() : 0;
    const QStringList before = storedValues(c);
    const std::map<QString, QByteArray> files = folderBytes();

    for (const char* escapes : {"\x1b", "\x1b\x1b"}) {
        SCOPED_TRACE(std::strlen(escapes));
        plus(c);
        if (list) {
            EXPECT_EQ(list->model()->rowCount(), rows + 1);
        }
        typeKeys(QString::fromUtf8(c.typed) + QString::fromLatin1(escapes));
        if (list) {
            EXPECT_EQ(list->model()->rowCount(), rows);
        }
        EXPECT_EQ(changedFiles(files), QStringList());
        // Leaving the tab, and the list, stores nothing either.
        showTab(screen().Utilities);
        showTab(screen().*c.list.page);
        EXPECT_EQ(changedFiles(files), QStringList());
    }
    // The close stores the program's options; the table's files stay as they were.
    restart();
    EXPECT_EQ(changedFiles(files, c.list.file), QStringList()) << "through the close";
    EXPECT_EQ(storedValues(c), before);
}

TEST_P(NewRows, PlusTypingAndReturnStoreTheRecord)
{
    const NewRowCase& c = GetParam();
    seed(c);
    QStringList expected = storedValues(c);
    expected << QString::fromLatin1(c.stored);
    plus(c);
    typeKeys(QString::fromUtf8(c.typed) + QStringLiteral("\r"));
    EXPECT_EQ(storedValues(c), expected);
    restart();
    EXPECT_EQ(storedValues(c), expected);
}

// "+" with nothing typed, then the row left as a user leaves it: every file stays byte for byte as it
// was, on the spot and through a close.
TEST_P(UnwantedNewRows, PlusLeftUntouchedLeavesEveryFileAsItWas)
{
    const NewRowCase& c = GetParam();
    seed(c);
    widgets::DBGrid* list = grid(c);
    const int rows = list ? list->model()->rowCount() : 0;
    const std::map<QString, QByteArray> files = folderBytes();
    for (const char* leaving : {"a click on another row", "a tab change", "a command"}) {
        SCOPED_TRACE(leaving);
        plus(c);
        if (list) {
            ASSERT_EQ(list->model()->rowCount(), rows + 1);
        }
        const std::string way = leaving;
        if (way == "a click on another row") {
            if (list) {
                const int other = list->currentIndex().row() == 0 ? 1 : 0;
                clickCell(list, other, column(list, c.field));
            } else {
                press(navigator(c), NavigateButton::First);
            }
        } else if (way == "a tab change") {
            showTab(screen().Utilities);
            showTab(screen().*c.list.page);
        } else {
            // The command finds no record to act on, and the row goes when the list is left.
            auto* command = screen().findChild<QAbstractButton*>(QLatin1String(c.command));
            press(command);
            EXPECT_EQ(changedFiles(files), QStringList()) << "after the command";
            showTab(screen().Utilities);
            showTab(screen().*c.list.page);
        }
        if (list) {
            EXPECT_EQ(list->model()->rowCount(), rows);
        }
        EXPECT_EQ(changedFiles(files), QStringList());
    }
    restart();
    EXPECT_EQ(changedFiles(files, c.list.file), QStringList()) << "through the close";
}

// "+" on a list that fills the new record in itself stores it at once with what it filled in; Esc
// after typing takes back the typing, not the record, and leaving it (a click on another row, a tab
// change, the list's command) keeps it; it is there after a start.
TEST_P(WholeNewRows, PlusStoresTheFilledRecordAtOnceAndKeepsIt)
{
    const NewRowCase& c = GetParam();
    seed(c);
    widgets::DBGrid* list = grid(c);
    ASSERT_NE(list, nullptr);
    QStringList expected = storedValues(c);
    for (const char* leaving : {"Esc", "a click on another row", "a tab change", "a command"}) {
        SCOPED_TRACE(leaving);
        plus(c);
        expected << filledValue(c, expected.size() + 1);
        ASSERT_EQ(storedValues(c), expected) << "not stored by the +";
        const std::string way = leaving;
        if (way == "Esc") {
            typeKeys(QString::fromUtf8(c.typed) + QStringLiteral("\x1b"));
        } else if (way == "a click on another row") {
            clickCell(list, list->currentIndex().row() == 0 ? 1 : 0, column(list, c.field));
        } else if (way == "a tab change") {
            showTab(screen().Utilities);
            showTab(screen().*c.list.page);
        } else {
            // The command acts on the new record: a duplicate of the new item, or the permit added to
            // the new bid.
            press(screen().findChild<QAbstractButton*>(QLatin1String(c.command)));
            if (std::strcmp(c.command, "DupOtherItem") == 0)
                expected << filledValue(c, expected.size() + 1);
        }
        EXPECT_EQ(storedValues(c), expected);
        EXPECT_EQ(list->model()->rowCount(), expected.size()) << "the grid shows every stored record";
    }
    restart();
    EXPECT_EQ(storedValues(c), expected) << "through the close";
}

void PrintTo(const NewRowCase& c, std::ostream* out)
{
    test::printCase(c, out);
}

INSTANTIATE_TEST_SUITE_P(Lists, NewRows, ::testing::ValuesIn(newRowCases), test::ByCaseName());
INSTANTIATE_TEST_SUITE_P(BlankRows, UnwantedNewRows, ::testing::ValuesIn(casesWhere(false)),
                         test::ByCaseName());
INSTANTIATE_TEST_SUITE_P(FilledRows, WholeNewRows, ::testing::ValuesIn(casesWhere(true)), test::ByCaseName());

const NewRowCase& otherItems()
{
    return newRowCases[5];
}

// A new other item is filled for the type chosen in the "Type" group and stored at once: a tax item
// with its quantity 1 and tax kind 1, no description. Esc after typing keeps it as "+" stored it;
// typed into and stored, it keeps what the type gave it.
TEST_F(UnwantedNewRow, ANewOtherItemIsStoredAtOnceWithWhatItsTypeGives)
{
    const NewRowCase& c = otherItems();
    seed(c);
    auto* type = screen().findChild<widgets::RadioGroup*>("OtherType");
    ASSERT_NE(type, nullptr);
    const QList<QRadioButton*> types = type->findChildren<QRadioButton*>();
    ASSERT_GE(types.size(), 3);
    QTest::mouseClick(types[2], Qt::LeftButton, {}, QPoint(6, types[2]->height() / 2)); // "Tax"
    settle();
    ASSERT_EQ(type->itemIndex(), 2);

    plus(c);
    typeKeys("Sales\x1b");
    QList<QVariantMap> stored = rows(c.list.file);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].value("DESC").toString(), "");
    EXPECT_EQ(stored[1].value("TYPE").toInt(), 2);
    EXPECT_DOUBLE_EQ(stored[1].value("QTY").toDouble(), 1.0);
    EXPECT_EQ(stored[1].value("ETAXI").toInt(), 1);
    EXPECT_EQ(stored[1].value("OTAXI").toInt(), 0);
    EXPECT_FALSE(stored[1].value("DELETEDX").toBool());
    EXPECT_NE(stored[1].value("OTHERID").toLongLong(), 21);

    // Typed into: the description lands in its column, the quantity keeps what the type gave it.
    plus(c);
    typeKeys("Sales tax\r");
    stored = rows(c.list.file);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[2].value("DESC").toString(), "Sales tax");
    EXPECT_EQ(stored[2].value("TYPE").toInt(), 2);
    EXPECT_DOUBLE_EQ(stored[2].value("QTY").toDouble(), 1.0);
}

// The bid templates' window: "+" stores a copy of the current template at once, named "New template";
// Esc after typing a name keeps the copy as stored, and a name typed and stored renames it.
TEST_F(UnwantedNewRow, ATemplateCopyIsStoredAtOnce)
{
    showTab(screen().BidDocument);
    press(screen().BidDocumentTab->SetupBidFormat);
    auto* window = screen().findChild<reports::TBidFormat*>();
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);
    widgets::DBGrid* grid = window->TemplateGrid;
    press(window->Navigator, NavigateButton::Insert);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(values("bidfrmt.dbf", "DESC"), QStringList({"Default template", "New template"}));
    typeKeys("Service call\x1b");
    EXPECT_EQ(values("bidfrmt.dbf", "DESC"), QStringList({"Default template", "New template"}));
    EXPECT_EQ(grid->model()->rowCount(), 2);

    press(window->Navigator, NavigateButton::Insert);
    typeKeys("Service call\r");
    EXPECT_EQ(values("bidfrmt.dbf", "DESC"),
              QStringList({"Default template", "New template", "Service call"}));
    const QList<QVariantMap> stored = rows("bidfrmt.dbf");
    ASSERT_EQ(stored.size(), 3);
    EXPECT_NE(stored[1].value("BIDFID2"), stored[2].value("BIDFID2"));
    EXPECT_EQ(stored[2].value("TEXT3"), stored[0].value("TEXT3")) << "a copy of the current template";
    window->close();
    settle();
}

} // namespace
} // namespace costrel::test
