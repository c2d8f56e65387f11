#include "estimates/customer_rules.h"

#include "data/free_text_find.h"
#include "data/view_filter.h"
#include "platform/dataset/row_reads_aside.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/stored_text.h"
#include "platform/dbf/table.h"
#include "platform/os/work_aside.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace costrel::estimates {

namespace {

const QString CID = QStringLiteral("CID");
const QString DELETEDX = QStringLiteral("DELETEDX");

// Calls visit on every record of the view, first to last.
template <typename Visit> void walk(dataset::TableComponent& table, Visit visit)
{
    if (!table.isOpen())
        return;
    table.first();
    while (!table.eof()) {
        visit();
        table.next();
    }
}

} // namespace

const FieldPair AlternateAddressPairs[9] = {
    {"ADDR1", "ADDR3"},  {"ADDR2", "ADDR4"},    {"CITY", "CITY2"},
    {"STATE", "STATE2"}, {"POSTAL", "POSTAL2"}, {"PHONE1", "PHONE2"},
    {"FAX", "FAX2"},     {"EMAIL1", "EMAIL2"},  {"COUNTRY", "COUNTRY2"},
};

namespace {

// The order of `tag` with its keys, ready for a seek, read on a thread of its own while reads go aside
// (the window painting meanwhile): built by another open of the file when it is not at hand (the whole
// file is read for it), its keys read from the side file when they wait there.
void readyOrderAside(dbf::Table& file, const std::string& tag)
{
    const std::function<void()>& between = dataset::RowReadsAside::between();
    if (!between || file.mode() == dbf::OpenMode::Exclusive)
        return;
    if (!file.hasOrder(tag)) {
        dbf::BuiltOrder built;
        try {
            os::runAside([&] { built = dbf::BuiltOrder::build(file.filePath(), tag, false); }, between);
        } catch (const dbf::DbfError&) {
            return; // read in place below, which tells what is wrong
        }
        file.takeOrder(std::move(built));
    }
    file.readWaitingKeys(tag, between);
}

} // namespace

std::optional<std::vector<int>> CustomerRecords(dataset::TableComponent& view, RecordId cid)
{
    dbf::Table& file = view.engineTable();
    const std::vector<dbf::TagDef>& tags = file.tags();
    const bool tagged = std::any_of(tags.begin(), tags.end(), [](const dbf::TagDef& tag) {
        return QString::fromStdString(tag.name).compare(CID, Qt::CaseInsensitive) == 0 &&
               QString::fromStdString(tag.expression).trimmed().compare(CID, Qt::CaseInsensitive) == 0 &&
               !tag.descending;
    });
    if (!tagged)
        return std::nullopt;
    const std::string tag = CID.toStdString();
    readyOrderAside(file, tag);
    const std::vector<int>& order = file.order(tag);
    const int field = file.field(tag);
    std::vector<int> records;
    for (int at = file.seek(tag, QVariant::fromValue<qint64>(cid)); at >= 0 && at < int(order.size()); ++at) {
        file.read(order[size_t(at)]);
        if (file.isBlank(field) || file.integer(field) != cid)
            break;
        records.push_back(order[size_t(at)]);
    }
    return records;
}

QString CustomerBidFilter(RecordId cid, bool approvedOnly)
{
    const QString customer = QLatin1Char('(') + data::IdTerm(CID, cid) + QStringLiteral(") AND ");
    return customer +
           (approvedOnly ? QStringLiteral("(S3) AND (NOT DELETEDX)") : QStringLiteral("(NOT DELETEDX)"));
}

QString CustomerEstimateFilter(RecordId cid)
{
    return QStringLiteral("(NOT DELETEDX) AND (") + data::IdTerm(CID, cid) + QLatin1Char(')');
}

namespace {

// The counts of a view that shows the whole of a large file, taken by another open of the file on a
// thread of its own while reads go aside (the window painting meanwhile): a walk through the view
// would read every record on the window's thread. Nothing when the count is left to the walk.
std::optional<CustomerCounts> countFileAside(dataset::TableComponent& customers)
{
    const std::function<void()>& between = dataset::RowReadsAside::between();
    if (!between || !customers.isOpen() || !customers.showsWholeFile())
        return std::nullopt;
    dbf::Table& file = customers.engineTable();
    // Below this many bytes one read takes the whole file: no wait worth a thread.
    constexpr std::int64_t smallest = std::int64_t(64) << 10;
    if (file.mode() == dbf::OpenMode::Exclusive ||
        std::int64_t(file.recordCount()) * file.recordLength() < smallest)
        return std::nullopt;
    const QFileInfo path(file.filePath());
    CustomerCounts counts;
    try {
        os::runAside(
            [&] {
                dbf::Table other;
                other.open(path.path(), path.fileName());
                const int deleted = dbf::storedLogicalOffset(other, other.field("DELETEDX"));
                const int inactive = dbf::storedLogicalOffset(other, other.field("S1"));
                const std::ptrdiff_t length = other.recordLength();
                dbf::forEachStoredBlock(
                    other, 1, other.recordCount(), [&](int, int count, const char* bytes) {
                        for (const char* record = bytes; record < bytes + count * length; record += length) {
                            if (record[0] == '*' || dbf::storedTrue(record[deleted]))
                                continue;
                            ++counts.total;
                            if (!dbf::storedTrue(record[inactive]))
                                ++counts.active;
                        }
                    });
            },
            between);
    } catch (const dbf::DbfError&) {
        return std::nullopt; // the walk reads in place, and tells what is wrong
    }
    return counts;
}

} // namespace

CustomerCounts CountCustomerRecords(dataset::TableComponent& customers)
{
    if (const std::optional<CustomerCounts> counted = countFileAside(customers))
        return *counted;
    CustomerCounts counts;
    walk(customers, [&] {
        if (customers.boolean(DELETEDX))
            return;
        ++counts.total;
        if (!customers.boolean(QStringLiteral("S1")))
            ++counts.active;
    });
    return counts;
}

CustomerFind FindCustomersByName(dataset::TableComponent& customers, const QString& phrase)
{
    CustomerFind result;
    const QString words = phrase.trimmed();
    if (words.size() < 2)
        return result;
    const data::FreeTextFind find(words);
    data::OrFilter filter;
    walk(customers, [&] {
        if (customers.boolean(DELETEDX) || !find.matches(customers.text(QStringLiteral("NAME"))))
            return;
        filter.AppendOrClause(data::IdTerm(CID, customers.integer(CID)));
        ++result.count;
    });
    if (result.count > 0)
        result.filter = QStringLiteral("(NOT DELETEDX) AND (") + filter.OrFilterText() + QLatin1Char(')');
    return result;
}

bool HasLiveEstimates(dataset::TableComponent& estimates, RecordId cid)
{
    if (!estimates.isOpen())
        return false;
    estimates.refresh();
    return estimates.locate(QStringLiteral("DELETEDX;CID"),
                            QVariantList{false, QVariant::fromValue<qint64>(cid)});
}

void CopyAddressToAlternate(dataset::TableComponent& customers, UpdateStamp stamp)
{
    QString values[9];
    for (int i = 0; i < 9; ++i)
        values[i] = customers.text(QString::fromLatin1(AlternateAddressPairs[i].from)).trimmed();
    customers.edit();
    for (int i = 0; i < 9; ++i)
        customers.setText(QString::fromLatin1(AlternateAddressPairs[i].to), values[i]);
    customers.setNumber(QStringLiteral("UPDATE"), stamp);
    customers.post();
}

int MarkAllCustomers(dataset::TableComponent& customers, bool inactive,
                     const std::function<UpdateStamp()>& stamp)
{
    int written = 0;
    walk(customers, [&] {
        customers.edit();
        customers.setBoolean(QStringLiteral("S1"), inactive);
        customers.setNumber(QStringLiteral("UPDATE"), stamp());
        customers.post();
        ++written;
    });
    return written;
}

void FillNewCustomer(dataset::TableComponent& customers, RecordId cid, UpdateStamp stamp,
                     RecordId organisation)
{
    customers.setText(QStringLiteral("NAME"), NewCustomerName);
    customers.setInteger(CID, cid);
    for (const char* flag : {"S1", "S3", "USEALT", "DELETEDX"})
        customers.setBoolean(QString::fromLatin1(flag), false);
    customers.setNumber(QStringLiteral("UPDATE"), stamp);
    customers.setNumber(QStringLiteral("CREATION"), 0);
    customers.setInteger(QStringLiteral("ORGID"), organisation);
}

void SoftDeleteCurrent(dataset::TableComponent& table, UpdateStamp stamp)
{
    table.edit();
    table.setNumber(QStringLiteral("UPDATE"), stamp);
    table.setBoolean(DELETEDX, true);
    table.post();
}

} // namespace costrel::estimates
