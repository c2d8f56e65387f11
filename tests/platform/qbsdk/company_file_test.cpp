// The simulated company file as a JSON document: a round trip keeps every value, and a damaged or
// foreign document is refused with a text that says where.
#include "platform/qbsdk/company_file.h"
#include "platform/qbsdk/sample_company.h"
#include "support/pipe_in_place.h"
#include "support/temp_folder.h"
#include "support/write_limits.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

using namespace costrel;
using namespace costrel::qbsdk;

TEST(CompanyFile, RoundTripThroughJsonKeepsEverything)
{
    test::TempFolder folder;
    CompanyFile file = test::SampleCompany();
    // Values that a careless writer loses: absent versus empty, a percentage price, lines without
    // an item, text outside Latin-1, an estimate with a group line.
    file.Items[0].ORSalesPurchase.SalesOrPurchase->PricePercent = 12.5;
    ItemRet assembly;
    assembly.ortype = ItemKind::InventoryAssembly;
    assembly.ListID = file.NewListId();
    assembly.Name = QStringLiteral("Panel Ω");
    file.Items.append(assembly);
    file.Items.last().Lines = {{std::nullopt, 2.0}, {file.Items[1].ListID, std::nullopt}};
    file.Customers[0].FullName = std::nullopt;
    EstimateRet e;
    e.TxnID = file.NewListId();
    e.EditSequence = QStringLiteral("7");
    e.CustomerListID = *file.Customers[0].ListID;
    e.Lines = {{QStringLiteral("L1"), *file.Items[0].ListID, QStringLiteral("Work"), 2, 45, 90,
                QStringLiteral("TAX")}};
    e.GroupLines = {{QStringLiteral("G1"), *file.Items[3].ListID, QStringLiteral("Rough"), 1, e.Lines}};
    file.Estimates.append(e);

    const QString path = folder.file(QStringLiteral("Sample.qbw"));
    QString error;
    ASSERT_TRUE(WriteCompanyFile(file, path, &error)) << error.toStdString();
    const CompanyFileResult read = ReadCompanyFile(path);
    ASSERT_TRUE(read.file) << read.error.toStdString();
    EXPECT_EQ(*read.file, file);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(CompanyFileJson(*read.file), CompanyFileJson(file));
}

TEST(CompanyFile, BadDocumentsAreRefusedWithTheirPlace)
{
    struct Case {
        const char* json;
        const char* errorPart;
    } cases[] = {
        {"{\"Format\": \"costrel-simulated-company-file\",", "line 1"},
        {"[]", "an object is expected"},
        {"{\"Format\": \"something else\"}", "not a simulated company file"},
        {"{\"Format\": \"costrel-simulated-company-file\", \"Customers\": [{\"Name\": 5}]}",
         "Customers[0].Name"},
        {"{\"Format\": \"costrel-simulated-company-file\", \"Items\": [{\"Type\": \"ItemBogusRet\"}]}",
         "Items[0].Type"},
        {"{\"Format\": \"costrel-simulated-company-file\", \"Items\": [{\"Type\": \"ItemSalesTaxRet\", "
         "\"TaxRate\": \"8\"}]}",
         "Items[0].TaxRate"},
    };
    for (const Case& c : cases) {
        const CompanyFileResult r = ParseCompanyFile(QByteArray(c.json));
        EXPECT_FALSE(r.file) << c.json;
        EXPECT_TRUE(r.error.contains(QLatin1String(c.errorPart))) << r.error.toStdString();
    }
}

TEST(CompanyFile, NewIdsGoAboveEveryIdInTheFile)
{
    // The sample's ids without its counter, or with a counter below them.
    const CompanyFile sample = test::SampleCompany();
    const qint64 highest = HighestIdCounter(sample);
    ASSERT_GT(highest, 1);
    QByteArray withoutCounter = CompanyFileJson(sample);
    withoutCounter.replace(QByteArray("\"NextId\": ") + QByteArray::number(sample.NextId),
                           "\"NextIdGone\": 0");
    QByteArray lowCounter = CompanyFileJson(sample);
    lowCounter.replace(QByteArray("\"NextId\": ") + QByteArray::number(sample.NextId), "\"NextId\": 1");
    for (const QByteArray& json : {withoutCounter, lowCounter}) {
        CompanyFileResult read = ParseCompanyFile(json);
        ASSERT_TRUE(read.file) << read.error.toStdString();
        QStringList existing;
        for (const CustomerRet& c : read.file->Customers)
            existing << c.ListID.value_or(QString());
        for (const ItemRet& i : read.file->Items)
            existing << i.ListID.value_or(QString());
        for (const EstimateRet& e : read.file->Estimates)
            existing << e.TxnID;
        for (int n = 0; n < 20; ++n)
            EXPECT_FALSE(existing.contains(read.file->NewListId()));
        EXPECT_GT(read.file->NextId, highest);
    }
}

TEST(CompanyFile, ACounterOutOfRangeRefusesTheFile)
{
    for (const char* value : {"1e300", "-4", "0", "2.5", "281474976710656"}) {
        const QByteArray json =
            QByteArray("{\"Format\": \"costrel-simulated-company-file\", \"NextId\": ") + value + "}";
        const CompanyFileResult r = ParseCompanyFile(json);
        EXPECT_FALSE(r.file) << value;
        EXPECT_TRUE(r.error.startsWith("document.NextId: ")) << r.error.toStdString();
    }
    EXPECT_TRUE(
        ParseCompanyFile("{\"Format\": \"costrel-simulated-company-file\", \"NextId\": 281474976710655}")
            .file);
}

TEST(CompanyFile, AMissingFileIsAnErrorNamingIt)
{
    test::TempFolder folder;
    const CompanyFileResult r = ReadCompanyFile(folder.file(QStringLiteral("none.qbw")));
    EXPECT_FALSE(r.file);
    EXPECT_TRUE(r.error.contains(QStringLiteral("none.qbw")));
}

// A named pipe chosen as the company file is refused with its reason at once, not waited on.
TEST(CompanyFile, APipeChosenAsTheCompanyFileIsRefusedWithoutWaiting)
{
    test::TempFolder folder;
    test::PipeInPlace pipe(folder.file(QStringLiteral("pipe.qbw")));
    ASSERT_TRUE(pipe.made());
    const CompanyFileResult r = ReadCompanyFile(folder.file(QStringLiteral("pipe.qbw")));
    EXPECT_FALSE(r.file);
    EXPECT_EQ(r.error,
              folder.file(QStringLiteral("pipe.qbw")) + QStringLiteral(": a named pipe, not a file"));
    EXPECT_FALSE(pipe.waitedOn());
}

TEST(CompanyFile, NewIdsNeverRepeatAndFullNamesFollowParents)
{
    CompanyFile file = test::SampleCompany();
    QStringList ids;
    for (int i = 0; i < 50; ++i)
        ids.append(file.NewListId());
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 50);
    EXPECT_EQ(file.fullNameOf(file.Customers[1]), QStringLiteral("Smith:Kitchen"));
    EXPECT_EQ(CompanyFile::NextEditSequence(QStringLiteral("41")), QStringLiteral("42"));
    // A parent chain that loops ends instead of running on.
    file.Customers[0].ParentListID = file.Customers[1].ListID;
    EXPECT_FALSE(file.fullNameOf(file.Customers[1]).isEmpty());
}

TEST(CompanyFile, TheShippedSampleLoadsAndItsLinesNameItsItems)
{
    const QString path = qEnvironmentVariable("COSTREL_TEST_SOURCE_DIR") +
                         QStringLiteral("/resources/quickbooks/Sample company.qbw");
    CompanyFileResult read = ReadCompanyFile(path);
    ASSERT_TRUE(read.file) << read.error.toStdString();
    CompanyFile& file = *read.file;
    EXPECT_FALSE(file.Customers.isEmpty());
    for (const ItemRet& item : file.Items)
        for (const ItemLine& line : item.Lines)
            EXPECT_TRUE(line.ItemListID && file.itemByListId(*line.ItemListID)) << item.Name->toStdString();
    // New ids do not collide with the ids in the file.
    const QString fresh = file.NewListId();
    EXPECT_FALSE(file.itemByListId(fresh));
    EXPECT_FALSE(file.customerByListId(fresh));
}

TEST(CompanyFile, AReadReportsItsProgressUpToTheWholeAndTheSameFile)
{
    test::TempFolder folder;
    CompanyFile file = test::SampleCompany();
    for (int i = 0; i < 50; ++i) {
        CustomerRet c;
        c.ListID = file.NewListId();
        c.Name = QStringLiteral("Customer %1").arg(i);
        file.Customers.append(c);
    }
    const QString path = folder.file(QStringLiteral("Sample.qbw"));
    ASSERT_TRUE(WriteCompanyFile(file, path));
    QList<std::pair<qint64, qint64>> heard;
    const CompanyFileResult read = ReadCompanyFile(path, [&heard](qint64 done, qint64 total) {
        heard.append({done, total});
        return false; // a read runs to its end whatever the answer
    });
    ASSERT_TRUE(read.file) << read.error.toStdString();
    EXPECT_EQ(*read.file, file);
    // Two passes over the entries: done moves within each of them, only grows, stays within the total
    // and nears it at the end.
    ASSERT_FALSE(heard.isEmpty());
    const qint64 total = heard.first().second;
    const auto heardWithin = [&heard](qint64 from, qint64 to) {
        return std::any_of(heard.begin(), heard.end(),
                           [&](const auto& p) { return p.first > from && p.first < to; });
    };
    EXPECT_TRUE(heardWithin(0, total / 2)) << "the first pass";
    EXPECT_TRUE(heardWithin(total / 2, total)) << "the second pass";
    EXPECT_EQ(total, 2 * QFile(path).size());
    for (qsizetype i = 1; i < heard.size(); ++i) {
        EXPECT_GT(heard[i].first, heard[i - 1].first);
        EXPECT_EQ(heard[i].second, total);
    }
    EXPECT_LE(heard.last().first, total);
    EXPECT_GT(heard.last().first, total * 9 / 10);
}

// A write the disk takes only in part leaves the company file as it was, and the reason names the
// file once, followed by the system's own words.
TEST(CompanyFile, AWriteCutShortLeavesTheFileWhole)
{
    test::TempFolder folder;
    const QString path = folder.file(QStringLiteral("Sample.qbw"));
    ASSERT_TRUE(WriteCompanyFile(test::SampleCompany(), path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    CompanyFile bigger = test::SampleCompany();
    bigger.CompanyName = QStringLiteral("Renamed Building Co");
    QString error;
    {
        test::FileSizeLimit limit(before.size() / 2);
        EXPECT_FALSE(WriteCompanyFile(bigger, path, &error));
    }
    EXPECT_EQ(error, path + QStringLiteral(": File too large"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Sample.qbw"});
}

TEST(CompanyFile, AByteOrderMarkBeforeTheDocumentIsSkipped)
{
    const QByteArray json = CompanyFileJson(test::SampleCompany());
    const CompanyFileResult plain = ParseCompanyFile(json);
    const CompanyFileResult marked = ParseCompanyFile("\xEF\xBB\xBF" + json);
    ASSERT_TRUE(marked.file) << marked.error.toStdString();
    EXPECT_EQ(*marked.file, *plain.file);
    // Only before the document: one inside it is still a fault that says where.
    const CompanyFileResult twice = ParseCompanyFile("\xEF\xBB\xBF\xEF\xBB\xBF" + json);
    EXPECT_FALSE(twice.file);
    EXPECT_TRUE(twice.error.startsWith(QStringLiteral("line 1, column "))) << twice.error.toStdString();
}
