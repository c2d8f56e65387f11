#include "bids/bid_line_list.h"

#include "bids/table_file_scope.h"

#include "data/estimate_data.h"
#include "estimates/estimate_item_index.h"
#include "estimates/estimate_row_reader.h"
#include "estimates/line_cost.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/report/number_text.h"

#include <unordered_set>

namespace costrel::bids {

namespace {

using estimates::EstimateRowKind;
using estimates::MarkupFractions;

const QChar Tab = QLatin1Char('\t');

QString money2(double value)
{
    return report::moneyText(value, 2);
}

QString money4(double value)
{
    return report::moneyText(value, 4);
}

QString fixed(double value, int decimals)
{
    return report::fixedText(value, decimals, 10);
}

QString join(std::initializer_list<QString> fields)
{
    QString line;
    bool first = true;
    for (const QString& field : fields) {
        if (!first)
            line += Tab;
        line += field;
        first = false;
    }
    return line;
}

QString typeName(const LineListItem& item, int type, const QStringList& costBasisNames)
{
    if (item.typeStr.trimmed() != QLatin1String("cw"))
        return item.typeStr;
    const int slot = type - 2;
    // A slot past the named ones has no name; the column stays empty rather than showing the marker.
    return slot >= 0 && slot < costBasisNames.size() ? costBasisNames.at(slot) : QString();
}

// One part line and its amount.
std::pair<QString, float> partLine(const LineListItem& item, std::span<const LineListItem> all,
                                   const MarkupFractions& markup, const QStringList& costBasisNames)
{
    const estimates::EstimateItemRow& row = item.row;
    const int t = row.line.type < 2 ? estimates::PerItemType : row.line.type;
    const float q = row.line.qty;
    const bool header = estimates::RowKindOf(row.s4, row.s5) == EstimateRowKind::AssemblyHeader;
    float w = row.line.weightPer;
    float p = row.line.price;
    if (header) {
        std::vector<estimates::EstimateItemRow> rows;
        rows.reserve(all.size());
        for (const LineListItem& other : all)
            rows.push_back(other.row);
        const estimates::CostAndWeight members =
            estimates::SumAssemblyCostAndWeight(rows, row.pid, row.assyId, markup);
        w = members.weight;
        p = members.cost;
    }
    estimates::LineInputs lengthInputs = row.line;
    lengthInputs.type = t;
    QString lengthText, weightText;
    float a = 0;
    switch (t) {
    case estimates::PerFootPoundType:
    case estimates::PerMeterKiloType: {
        const float length = estimates::LineLength(lengthInputs);
        lengthText = fixed(length, 2);
        const float qLength = q * length;
        const float weight = qLength * w;
        weightText = fixed(weight, 4);
        a = weight * p;
        break;
    }
    case estimates::PerFootType:
    case estimates::PerMeterType: {
        const float length = estimates::LineLength(lengthInputs);
        lengthText = fixed(length, 2);
        const float qLength = q * length;
        a = qLength * p;
        break;
    }
    default:
        a = q * p;
        break;
    }
    if (!header) {
        a = WithMarkup(a, markup.MaterialMarkupRate);
        p = WithMarkup(p, markup.MaterialMarkupRate);
    }
    return {join({item.desc.trimmed(), typeName(item, t, costBasisNames), fixed(q, 4), lengthText, weightText,
                  money4(p), money2(a)}),
            a};
}

std::pair<QString, float> laborLine(const LineListItem& item, const MarkupFractions& markup)
{
    const float r = WithMarkup(item.row.line.rate, markup.LaborMarkupRate);
    const float h = item.row.line.qty * item.row.line.hours;
    const float a = h * r;
    return {join({item.desc.trimmed(), QStringLiteral("Labor"), fixed(h, 4), fixed(h, 4), QString(),
                  money4(r), money2(a)}),
            a};
}

} // namespace

float WithMarkup(float value, float fraction)
{
    const float raise = value * fraction;
    return value + raise;
}

QStringList EstimateDetailLines(const QString& estimateDesc, std::int64_t pid,
                                std::span<const LineListItem> items, const MarkupFractions& markup,
                                const QStringList& costBasisNames)
{
    QStringList lines;
    lines << QStringLiteral("desc") + Tab + estimateDesc;
    lines << QStringLiteral("eject") + Tab + estimateDesc + QStringLiteral(" details") + QString(5, Tab);
    double total = 0;
    for (const LineListItem& item : items) {
        const estimates::EstimateItemRow& row = item.row;
        if (row.pid != pid || row.deleted ||
            estimates::RowKindOf(row.s4, row.s5) == EstimateRowKind::AssemblyMember)
            continue;
        const auto [line, amount] =
            row.line.isPart ? partLine(item, items, markup, costBasisNames) : laborLine(item, markup);
        total += amount;
        lines << line;
    }
    lines << QString();
    lines << QString(6, Tab) + money2(total);
    return lines;
}

QStringList SummaryLines(const QString& caption, std::int64_t bidId, std::span<const SummaryRow> rows,
                         const MarkupFractions& markup)
{
    QStringList lines;
    lines << QStringLiteral("eject") + Tab + caption + QStringLiteral(" summary") + QString(2, Tab);
    double laborTotal = 0;
    double materialTotal = 0;
    for (const SummaryRow& row : rows) {
        if (row.bidId != bidId)
            continue;
        const float labor = WithMarkup(float(row.laborSum), markup.LaborMarkupRate);
        const float material = WithMarkup(float(row.matsSum), markup.MaterialMarkupRate);
        const float rowTotal = labor + material;
        lines << join({row.desc.trimmed(), QString(), QString(), QString(), money2(labor), money2(material),
                       money2(rowTotal)});
        laborTotal += labor;
        materialTotal += material;
    }
    const double grandTotal = materialTotal + laborTotal;
    lines << QString();
    lines << QString(4, Tab) + money2(laborTotal) + Tab + money2(materialTotal) + Tab + money2(grandTotal);
    return lines;
}

QString TabField(const QString& line, int n)
{
    const QStringList fields = line.split(Tab);
    if (n < 1 || n > fields.size())
        return fields.last();
    return fields.at(n - 1);
}

BidLineList::BidLineList(data::TEstimateData& data, estimates::EstimateItemIndex& index)
    : data_(data), index_(index), itemSource_([this](std::int64_t pid) { return IndexedItems(pid); })
{
}

std::vector<std::pair<std::int64_t, QString>> BidLineList::BidEstimates(std::int64_t bidId)
{
    std::unordered_set<std::int64_t> linked;
    {
        FileScope links(data_.IProjectTable2);
        dbf::Table& file = links.file();
        const int bid = file.field("BIDID"), pid = file.field("PID"), deleted = file.field("DELETEDX");
        for (int r = 1; r <= file.recordCount(); ++r) {
            file.read(r);
            if (!file.isDeleted() && !file.boolean(deleted) && file.integer(bid) == bidId)
                linked.insert(file.integer(pid));
        }
    }
    std::vector<std::pair<std::int64_t, QString>> estimates;
    if (linked.empty())
        return estimates;
    FileScope projects(data_.ProjectsTable3);
    dbf::Table& file = projects.file();
    const int pid = file.field("PID"), desc = file.field("DESC"), deleted = file.field("DELETEDX");
    for (int r = 1; r <= file.recordCount(); ++r) {
        file.read(r);
        if (file.isDeleted() || file.boolean(deleted))
            continue;
        const std::int64_t id = file.integer(pid);
        if (linked.contains(id))
            estimates.emplace_back(id, file.text(desc));
    }
    return estimates;
}

std::vector<LineListItem> BidLineList::IndexedItems(std::int64_t pid)
{
    const std::vector<int> records = index_.recordsOf(pid);
    if (records.empty())
        return {};
    return ReadLineListItems(index_.walker()->engineTable(), records);
}

std::vector<LineListItem> ReadLineListItems(dbf::Table& file, std::span<const int> records)
{
    std::vector<LineListItem> items;
    std::vector<int> fields = estimates::EstimateRowFields(file);
    fields.insert(fields.end(), {file.field("DESC"), file.field("TYPESTR"), file.field("ESTID")});
    std::vector<dbf::FieldValue> v;
    items.reserve(records.size());
    for (int recno : records) {
        file.read(recno);
        if (file.isDeleted())
            continue;
        file.readValues(fields, v);
        LineListItem item;
        item.row = estimates::EstimateRowFrom(v);
        constexpr int own = estimates::EstimateRowFieldCount; // this reader's fields follow the row's
        item.desc = v[own + 0].text;
        item.typeStr = v[own + 1].text;
        item.estId = v[own + 2].integer;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<SummaryRow> BidLineList::readSummaryRows(bool locations)
{
    dataset::TableComponent& table = locations ? data_.LocssumTable : data_.MatssumTable;
    FileScope scope(table);
    const QString previousIndex = table.indexName();
    table.setIndexName(QStringLiteral("MATSDESC"));
    table.refresh();
    std::vector<SummaryRow> rows;
    for (table.first(); !table.eof(); table.next()) {
        rows.push_back({table.integer(QStringLiteral("BIDID")), table.text(QStringLiteral("MATSDESC")),
                        table.number(QStringLiteral("LABORSUM")), table.number(QStringLiteral("MATSSUM"))});
    }
    table.setIndexName(previousIndex);
    return rows;
}

QStringList BidLineList::Build(int mode, std::int64_t bidId, const MarkupFractions& markup,
                               const QString& sectionCaption, const QString& locationCaption,
                               const QStringList& costBasisNames)
{
    QStringList lines;
    switch (mode) {
    case EstimateDetails:
        for (const auto& [pid, desc] : BidEstimates(bidId)) {
            const std::vector<LineListItem> items = itemSource_(pid);
            lines << EstimateDetailLines(desc, pid, items, markup, costBasisNames);
        }
        break;
    case SectionSummary:
    case LocationSummary: {
        const bool locations = mode == LocationSummary;
        const std::vector<SummaryRow> rows = readSummaryRows(locations);
        lines << SummaryLines(locations ? locationCaption : sectionCaption, bidId, rows, markup);
        break;
    }
    default:
        break;
    }
    return lines;
}

} // namespace costrel::bids
