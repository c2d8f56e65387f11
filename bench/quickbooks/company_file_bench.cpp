// A company file of 200,000 customers (about 60 MB): the memory its opening takes beside its size,
// and the merge of its customers into the large database's customer table, whole and half, so that
// the two times show whether the merge is linear. Then the operations as a user runs them, with the
// longest gap between two paints of a window: "Test QB access" on that file, "Import customers"
// and "Import items" into the large database. Prints each figure beside its goal.
#include "common/command_line.h"
#include "common/large_database.h"
#include "common/paint_gap_meter.h"
#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/qbsdk/company_file.h"
#include "platform/qbsdk/sdk_host.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/radio_group.h"
#include "quickbooks/access_test.h"
#include "quickbooks/customer_merge.h"
#include "quickbooks/import_qb_items_dialog.h"
#include "quickbooks/quickbooks_link.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>

using namespace costrel;

namespace {

constexpr int CustomerCount = 200'000;
// Items of the kind imported: enough for the import to take many slices.
constexpr int ItemCount = 300;

// A field of /proc/self/status in kB.
qint64 statusKb(const char* field)
{
    // Reads the whole status file and returns the number after the first line that starts with the
    // field name. For example, for "VmHWM:   204800 kB" the text after the name is trimmed to
    // "204800 kB", and its first space-separated token becomes 204800.
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    // Returns 0 when no line starts with the field, and so also when nothing could be read from
    // the status file.
    return 0;
}

// Forgets the peak so far: the next VmHWM is the peak from here on.
void resetPeak()
{
    // Gives free heap memory back to the system first, so the resident set that becomes the new
    // peak is as low as it can be.
    malloc_trim(0);
    // Writing "5" to clear_refs sets VmHWM back to the current resident size on Linux. If the file
    // cannot be opened, the later peak can still include the memory used to build the company
    // file.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Builds the 200,000 customers in memory. Names are padded to six digits (i = 42 gives "QB
// customer 000042"), so they sort in the order they were made. Phones repeat every 10,000 (i =
// 12345 gives "555-2345").
qbsdk::CompanyFile bigCompany()
{
    qbsdk::CompanyFile file;
    file.CompanyName = QStringLiteral("Large Builders");
    // Reserving the full count up front stops the list from growing step by step while 200,000
    // entries are appended.
    file.Customers.reserve(CustomerCount);
    for (int i = 1; i <= CustomerCount; ++i) {
        qbsdk::CustomerRet c;
        c.ListID = file.NewListId();
        c.EditSequence = QStringLiteral("1000000001");
        c.Name = QStringLiteral("QB customer %1").arg(i, 6, 10, QLatin1Char('0'));
        c.FullName = c.Name;
        c.CompanyName = *c.Name;
        c.Contact = QStringLiteral("Pat Jones");
        c.Phone = QStringLiteral("555-%1").arg(i % 10000, 4, 10, QLatin1Char('0'));
        c.Email = QStringLiteral("office%1@example.test").arg(i);
        c.BillAddress = qbsdk::Address{*c.Name,
                                       QStringLiteral("%1 Main Street").arg(i),
                                       QString(),
                                       QStringLiteral("Springfield"),
                                       QStringLiteral("IL"),
                                       QString(),
                                       QStringLiteral("62701"),
                                       QStringLiteral("USA")};
        file.Customers.append(c);
    }
    return file;
}

// Every box answered with OK, so that the operations run unattended.
class AnswerEveryBox : public widgets::MessageSink {
public:
    // Gives Ok to every request, whatever its text or buttons, so no box stops an operation to
    // wait for a user.
    widgets::MessageButton show(const widgets::MessageRequest&) override
    {
        return widgets::MessageButton::Ok;
    }
};

void addItems(qbsdk::CompanyFile& file)
{
    for (int i = 1; i <= ItemCount; ++i) {
        qbsdk::ItemRet item;
        // This kind matches the NonInventoryToParts choice made in the items dialog, so every
        // added item is one the import takes.
        item.ortype = qbsdk::ItemKind::NonInventory;
        item.ListID = file.NewListId();
        item.Name = QStringLiteral("QB part %1").arg(i, 6, 10, QLatin1Char('0'));
        qbsdk::SalesOrPurchase price;
        price.Desc = QStringLiteral("Imported part %1").arg(i);
        price.Price = 1.5 + i % 100;
        item.ORSalesPurchase.SalesOrPurchase = price;
        file.Items.append(item);
    }
}

void reportGap(const char* operation, qint64 milliseconds, bench::PaintGapMeter& meter)
{
    meter.repaint(); // a gap that lasted to the end of the operation counts too
    // The elapsed milliseconds are printed as seconds: 12345 ms prints as 12.3 s.
    std::printf("%-40s %7.1f s   longest gap between paints %5lld ms (goal <= 200 ms), %d paints\n",
                operation, milliseconds / 1000.0, meter.longestGapMilliseconds(), meter.paints());
    // The two "doing" texts are printed only when the meter recorded a label for the end of the
    // longest gap.
    if (!meter.longestGapAt().isEmpty())
        std::printf("  the longest gap began at: %s\n  and ended at: %s\n",
                    qPrintable(meter.longestGapFrom()), qPrintable(meter.longestGapAt()));
}

// The three operations on the company file at path, against the database in work.
void measurePaintGaps(const QString& path, const QString& work)
{
    qbsdk::SdkHost host;
    host.Installation.OpenCompanyFile = path;
    // The host and the message sink below are installed as pointers to locals, so both are removed
    // at the end of this function before those locals go away.
    qbsdk::SdkHost::install(&host);
    AnswerEveryBox answers;
    widgets::installMessageSink(&answers);
    data::MainState state;
    state.OrganizationId = 7;
    state.Country = 1;
    data::TEstimateData data;
    data.CostrelDatabase.setFolder(work);
    // The parameters database sits beside the work folder: a work folder of /tmp/b/work gives
    // /tmp/b/work-parameters.
    const QString parameters = work + QStringLiteral("-parameters");
    data::createParametersDatabase(parameters);
    data.ParametersDatabase.setFolder(parameters);
    for (dataset::TableComponent* t :
         {&data.QBSetupTable, &data.CompanyTable, &data.CompanyTable2, &data.PartsTable, &data.PartsTable3})
        t->open();
    quickbooks::QuickBooksLink link(&state, &data);
    bench::PaintGapMeter meter;
    // Status texts are copied into meter.doing, so the longest gap can be labelled with what the
    // operation was saying when it began and ended.
    state.ShowStatusText = [&meter](int panel, const QString& text) {
        meter.doing = QString::number(panel) + QStringLiteral(": ") + text;
    };
    link.SetupStatus = [&meter](const QString& text) { meter.doing = text; };
    // Handles pending events before the first clock starts, so setup paints do not count toward
    // the first operation's gaps.
    QCoreApplication::processEvents();
    QElapsedTimer clock;

    // The meter is restarted before each operation, so each printed gap belongs to that operation
    // alone.
    meter.restart();
    clock.start();
    quickbooks::TestQBAccessClick(link, path, false);
    reportGap("\"Test QB access\"", clock.elapsed(), meter);

    // Passed as the import's cancel button but never pressed, so the import runs to its end.
    QPushButton cancel(QStringLiteral("Cancel"));
    meter.restart();
    clock.restart();
    quickbooks::ImportCustomersClick(link, &cancel);
    reportGap("\"Import customers\"", clock.elapsed(), meter);

    quickbooks::TImportQBItems dialog(link);
    // Non-inventory items are imported into parts, the kind addItems created.
    dialog.ItemType->setItemIndex(quickbooks::NonInventoryToParts);
    dialog.show();
    meter.restart();
    clock.restart();
    dialog.ImportQBItemsClick();
    reportGap("\"Import items\"", clock.elapsed(), meter);
    // The status bar's last message is printed as the import's own summary of what it did.
    std::printf("  %s\n", qPrintable(dialog.StatusBar1->currentMessage()));

    widgets::installMessageSink(nullptr);
    qbsdk::SdkHost::install(nullptr);
}

double mergeSeconds(const QString& pristine, const QString& work, const QList<qbsdk::CustomerRet>& customers)
{
    // The company table is copied fresh from the pristine folder before each merge, so the half
    // and the whole merge start from the same table and their times can be compared.
    dbf::copyTable(pristine, QStringLiteral("company.dbf"), work, QStringLiteral("company.dbf"));
    data::MainState state;
    state.OrganizationId = 7;
    data::TEstimateData data;
    data.CostrelDatabase.setFolder(work);
    data.CompanyTable2.open();
    quickbooks::QuickBooksLink link(&state, &data);
    qint64 heard = 0;
    QElapsedTimer clock;
    clock.start();
    // The progress callback only records the latest count done and returns true each time.
    quickbooks::MergeCustomers(link, data.CompanyTable2, true, customers, [&](qint64 done, qint64) {
        heard = done;
        return true;
    });
    // The time is taken before the refresh and the record count, so those two steps are not part
    // of the merge figure.
    const double seconds = clock.nsecsElapsed() / 1e9;
    data.CompanyTable2.refresh();
    std::printf("  merged %lld customers (progress heard %lld), table now %d records: %.2f s\n",
                static_cast<long long>(customers.size()), static_cast<long long>(heard),
                data.CompanyTable2.recordCount(), seconds);
    data.CompanyTable2.close();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    costrel::bench::readCommandLine(
        argc, argv,
        {"", "A company file of 200,000 customers opened, merged and imported into the\n"
             "large database, each figure beside its goal. COSTREL_BENCH_DIR names\n"
             "the work folder (default /tmp)."});
    // Set before QApplication is constructed, because the platform plugin is chosen during that
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The XXXXXX is filled in to make a fresh folder under COSTREL_BENCH_DIR or the system temp
    // path. QTemporaryDir removes that folder when main returns.
    QTemporaryDir folder(qEnvironmentVariable("COSTREL_BENCH_DIR", QDir::tempPath()) +
                         QStringLiteral("/bench-quickbooks-XXXXXX"));
    QFile load(QStringLiteral("/proc/loadavg"));
    load.open(QIODevice::ReadOnly);
    // A line of /proc/loadavg already ends in a newline, so the format string adds none.
    std::printf("Machine load (1, 5, 15 min): %s", load.readAll().constData());

    const QString path = folder.path() + QStringLiteral("/Large.qbw");
    {
        // The company is built and written inside its own block, so its memory is freed before the
        // peak is reset and the baseline is taken.
        qbsdk::CompanyFile company = bigCompany();
        addItems(company);
        qbsdk::WriteCompanyFile(company, path);
    }
    const double size = static_cast<double>(QFileInfo(path).size());

    resetPeak();
    const qint64 before = statusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    qbsdk::CompanyFileResult read = qbsdk::ReadCompanyFile(path);
    const double openSeconds = clock.nsecsElapsed() / 1e9;
    const qint64 peak = statusKb("VmHWM:");
    if (!read.file) {
        std::printf("The company file did not open: %s\n", qPrintable(read.error));
        return 1;
    }
    // The growth in kB is turned into bytes. For example, 100,000 kB before and 400,000 kB at the
    // peak gives 300,000 × 1024 = 307.2 MB. Against a 60 MB file, that is a ratio of 5.12.
    const double memory = static_cast<double>(peak - before) * 1024;
    std::printf("Opening a company file of %d customers, %.1f MB: %.2f s, %.1f MB of memory at its peak\n",
                CustomerCount, size / 1e6, openSeconds, memory / 1e6);
    std::printf("  memory / file size: %.2f   (goal: below 5)\n", memory / size);

    const QString pristine = folder.path() + QStringLiteral("/pristine");
    const QString work = folder.path() + QStringLiteral("/work");
    bench::LargeDatabaseSizes sizes;
    bench::generateLargeDatabase(pristine, sizes);
    QDir().mkpath(work);
    for (const QString& table : QDir(pristine).entryList(QDir::Files))
        QFile::copy(pristine + u'/' + table, work + u'/' + table);

    const QList<qbsdk::CustomerRet>& all = read.file->Customers;
    std::printf("Merging the company file's customers into the large database (%d customers):\n",
                sizes.customers);
    // The first half of the customers, then all of them. A linear merge gives a ratio near 2: for
    // example, 5 s for the half and 10 s for the whole prints 2.00.
    const double half = mergeSeconds(pristine, work, all.mid(0, all.size() / 2));
    const double whole = mergeSeconds(pristine, work, all);
    std::printf("  whole file: %.2f s   (goal: below 30 s)\n", whole);
    std::printf("  whole / half: %.2f   (goal: about 2, a linear merge)\n", whole / half);

    std::printf("The operations on the company file (%d customers, %d items) and the large database:\n",
                CustomerCount, ItemCount);
    // Each table is removed before it is copied, because QFile::copy does not overwrite an
    // existing file. Without the removal, the operations would run on the tables left by the
    // merges.
    for (const QString& table : QDir(pristine).entryList(QDir::Files)) {
        QFile::remove(work + u'/' + table);
        QFile::copy(pristine + u'/' + table, work + u'/' + table);
    }
    measurePaintGaps(path, work);
    // The load is read again after the run, so the two printed lines bracket the measurements.
    std::printf("Machine load (1, 5, 15 min): %s",
                [] {
                    QFile again(QStringLiteral("/proc/loadavg"));
                    again.open(QIODevice::ReadOnly);
                    return again.readAll();
                }()
                    .constData());
    return 0;
}
