/*
 * Turns a bid's linked estimates into the tab-separated lines of the addendum: estimate details
 * built from each estimate's item records, or a section or location summary built from stored
 * sums. Build gets the bid's live links and estimate names from BidEstimates, fetches each
 * estimate's items through itemSource_ (by default IndexedItems, which reads them with
 * ReadLineListItems) and hands them to ListedLinesOf. That costs each listed item with
 * LineFiguresOf in cents and shares the markup out over all lines; PrintedFiguresOf then picks
 * quantity, length, weight and price texts that multiply out to each amount. EstimateTotals reuses
 * the same listing, so its totals match the details printed.
 */
#include "bids/bid_line_list.h"

#include "bids/bid_taxes.h"
#include "bids/table_file_scope.h"

#include "costing/line_cost.h"
#include "data/estimate_data.h"
#include "estimates/estimate_item_index.h"
#include "estimates/estimate_row_reader.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/money/cents.h"
#include "platform/money/printed_price.h"
#include "platform/money/share_out.h"
#include "platform/report/number_text.h"

#include <algorithm>
#include <unordered_set>

namespace costrel::bids {

namespace {

using estimates::EstimateRowKind;
using estimates::MarkupFractions;
using money::Cents;

const QChar Tab = QLatin1Char('\t');

QString money2(double value)
{
    return report::moneyText(value, 2);
}

// A figure as printed: rounded to the decimals it has, at least least and at most most, and its text.
// Worked from the exact figure: a weight of ten whole digits and ten decimals has more digits than
// a double holds.
struct Shown {
    money::Exact value;
    QString text;
};
Shown shown(const money::Exact& exact, int least, int most)
{
    const int decimals = std::clamp(exact.Decimals(most), least, std::max(least, most));
    return {exact.RoundedTo(decimals), report::exactText(exact, decimals)};
}

// Quantities print every decimal a stored figure can have, hours (quantity x hours per unit)
// all twelve of their product; lengths and weights, often repeating decimals, to the sixth.
constexpr int QuantityDecimals = 12;
constexpr int LengthDecimals = 6;

// Fields are separated by one tab each, with none at either end, so a line of seven fields has six
// tabs.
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

// Only the "cw" marker is replaced: its type picks a cost-basis name from type 2 on, e.g. type 3
// gives the second name.
QString typeName(const LineListItem& item, int type, const QStringList& costBasisNames)
{
    if (item.typeStr.trimmed() != QLatin1String("cw"))
        return item.typeStr;
    const int slot = type - 2;
    // A slot past the named ones has no name; the column stays empty rather than showing the marker.
    return slot >= 0 && slot < costBasisNames.size() ? costBasisNames.at(slot) : QString();
}

// A part or labor line's fields with the amount it prints.
QString itemFields(const LineListItem& item, const LineFigures& f, Cents amount,
                   const QStringList& costBasisNames, bool unitsShown)
{
    const PrintedFigures printed = PrintedFiguresOf(f, amount, AddendumColumns(unitsShown));
    const QString total = money2(money::FromCents(amount));
    if (!item.row.line.isPart)
        return join({item.desc.trimmed(), QStringLiteral("Labor"), printed.qty, printed.qty, QString(),
                     printed.price, total});
    return join({item.desc.trimmed(), typeName(item, f.type, costBasisNames), printed.qty, printed.length,
                 printed.weight, printed.price, total});
}

// The markup to share out: the bid's, or each fraction on the whole of the cents given.
SpreadMarkup spreadOf(const std::optional<SpreadMarkup>& spread, const MarkupFractions& markup,
                      Cents material, Cents labor)
{
    // A spread passed in is used whole, so the bid's markup, not the line sums, decides the amount
    // shared out.
    if (spread)
        return *spread;
    return {money::RateOf(markup.MaterialMarkupRate, material), money::RateOf(markup.LaborMarkupRate, labor)};
}

Cents sumOf(const std::vector<Cents>& values)
{
    Cents sum = 0;
    for (Cents v : values)
        money::AddTo(sum, v);
    return sum;
}

// The members of one single-item assembly as the bid sums count them: a per-item member is priced
// quantity x price, never by weight.
std::vector<estimates::EstimateItemRow> membersOf(std::span<const estimates::EstimateItemRow> rows,
                                                  std::int64_t pid, std::int64_t assyId)
{
    std::vector<estimates::EstimateItemRow> members;
    // Deleted rows and rows of another estimate or assembly are skipped; members are copies, so
    // zeroing tType leaves the caller's rows alone.
    for (const estimates::EstimateItemRow& row : rows)
        if (!row.deleted && row.pid == pid && row.assyId == assyId &&
            estimates::RowKindOf(row.s4, row.s5) == EstimateRowKind::AssemblyMember) {
            members.push_back(row);
            members.back().line.tType = 0;
        }
    return members;
}

} // namespace

// The addendum's length and weight columns both follow the units setting; the numbers are the
// least decimals printed for the figures and the price.
FigureColumns AddendumColumns(bool unitsShown)
{
    return {unitsShown, unitsShown, 4, 2, 4, 4};
}

FigureColumns DescriptionColumns(bool unitsShown)
{
    // The description has no weight column.
    return {unitsShown, false, 2, 2, 2, 2};
}

// The price is worked back from the amount so the printed figures multiply out to it, per the
// finest unit shown: per weight when the weight column is on, else per length over quantity and
// length, else per piece. E.g. 10 pieces of 6 ft at 2.00 a foot with the length column hidden
// print a piece price of 12.00 against an amount of 120.00.
PrintedFigures PrintedFiguresOf(const LineFigures& f, Cents amount, const FigureColumns& columns)
{
    PrintedFigures printed;
    const Shown qty = shown(f.exactQty, columns.qtyDecimals, QuantityDecimals);
    printed.qty = qty.text;
    Shown length, weight;
    if (f.hasLength) {
        length = shown(f.exactLength, columns.lengthDecimals, LengthDecimals);
        printed.length = length.text;
    }
    if (f.hasWeight) {
        weight = shown(f.exactWeight, columns.weightDecimals, LengthDecimals);
        printed.weight = weight.text;
    }
    money::PrintedPrice price;
    // The natural price of each column is worked exactly: through a double a length of 6 ft 1 in
    // would give a price of nine decimals that is not the price at all.
    const money::Exact weightPer = money::Exact::OfFigure(f.weightPer);
    if (f.hasWeight && columns.weight) {
        price = money::PriceThatMultipliesOut(amount, std::span<const money::Exact>(&weight.value, 1),
                                              f.exactPrice, columns.priceDecimals);
    } else if (f.hasLength && columns.length) {
        // A weighted line's price is per weight, so per length it is that price times the weight
        // per length.
        const money::Exact perLength = f.hasWeight ? f.exactPrice * weightPer : f.exactPrice;
        const money::Exact figures[] = {qty.value, length.value};
        price = money::PriceThatMultipliesOut(amount, figures, perLength, columns.priceDecimals);
    } else {
        // Per quantity: one piece of a length-based line is its length (and weight) at the price.
        money::Exact perPiece = f.exactPrice;
        if (f.hasLength)
            perPiece = perPiece * f.exactLength;
        if (f.hasWeight)
            perPiece = perPiece * weightPer;
        price = money::PriceThatMultipliesOut(amount, std::span<const money::Exact>(&qty.value, 1), perPiece,
                                              columns.priceDecimals);
    }
    // Printed with the decimals PriceThatMultipliesOut settled on.
    printed.price = report::moneyText(price.exact, price.decimals);
    return printed;
}

SpreadMarkup SpreadMarkupOf(const BidTotals& totals)
{
    return {money::ToCents(totals.estimateMaterialMarkup), money::ToCents(totals.estimateLaborMarkup)};
}

// E.g. 10 with a fraction of 0.15 gives 10 x 1.15 = 11.5, worked as decimals.
double WithMarkup(double value, double fraction)
{
    return money::DecimalProduct(value, money::DecimalSum(1, fraction));
}

namespace {
money::Exact ExactWithMarkup(double value, double fraction)
{
    return money::Exact::OfFigure(value) * (money::Exact::OfUnits(1, 0) + money::Exact::OfFigure(fraction));
}
} // namespace

Cents MarkedUp(Cents amount, double fraction)
{
    return money::AddCents(amount, money::RateOf(fraction, amount));
}

// Three kinds of line are costed: labor lines by hours and rate, assembly headers by their
// members, other parts by the line-cost rule on their basis. material and labor hold the unmarked
// cents that markup is later shared over; price and amount already carry the line's own markup
// fractions.
LineFigures LineFiguresOf(const LineListItem& item, std::span<const estimates::EstimateItemRow> rows,
                          const MarkupFractions& markup)
{
    const estimates::EstimateItemRow& row = item.row;
    LineFigures f;
    if (!row.line.isPart) {
        // The line-cost rule's amount, hours x rate, then the markup.
        estimates::LineCostState state;
        f.type = row.line.type;
        f.labor = estimates::LineCents(row.line, state);
        // The line-cost rule leaves the line's hours in its state, which become the labor line's
        // quantity.
        f.qty = state.LastLineHours;
        f.exactQty = money::Exact::OfFigure(row.line.qty) * money::Exact::OfFigure(row.line.hours);
        f.price = WithMarkup(row.line.rate, markup.LaborMarkupRate);
        f.exactPrice = ExactWithMarkup(row.line.rate, markup.LaborMarkupRate);
        f.amount = money::FromCents(MarkedUp(f.labor, markup.LaborMarkupRate));
        return f;
    }
    // Types below 2 are costed per item.
    f.type = row.line.type < 2 ? estimates::PerItemType : row.line.type;
    f.qty = row.line.qty;
    f.exactQty = money::Exact::OfFigure(row.line.qty);
    estimates::LineInputs lengthInputs = row.line;
    lengthInputs.type = f.type;
    // Two types carry a length alone and two a length and a weight; all others print neither.
    f.hasLength = f.type == estimates::PerFootPoundType || f.type == estimates::PerMeterKiloType ||
                  f.type == estimates::PerFootType || f.type == estimates::PerMeterType;
    f.hasWeight = f.type == estimates::PerFootPoundType || f.type == estimates::PerMeterKiloType;
    if (f.hasLength) {
        f.exactLength = estimates::LineLengthExact(lengthInputs);
        f.length = f.exactLength.ToFigure();
    }

    if (estimates::RowKindOf(row.s4, row.s5) == EstimateRowKind::AssemblyHeader) {
        // The bid counts the header as quantity x the members' exact cost per assembly, whatever
        // its own basis, rounded once; with markup the same of the marked-up members.
        const std::vector<estimates::EstimateItemRow> members = membersOf(rows, row.pid, row.assyId);
        // plain gives the unmarked material and labor cents the markup is shared over; marked
        // gives the printed price per assembly and the line's amount.
        const estimates::AssemblyCost plain = estimates::AssemblyMembersCost(members, row.pid, row.assyId);
        const estimates::AssemblyCost marked =
            estimates::AssemblyMembersCost(members, row.pid, row.assyId, markup);
        const estimates::AssemblyLine line = estimates::AssemblyLineOf(f.qty, plain);
        f.material = line.material;
        f.labor = line.labor;
        // The header prints only quantity and price, whatever its basis.
        f.hasLength = f.hasWeight = false;
        f.length = 0;
        f.exactLength = {};
        f.exactPrice = marked.material + marked.labor;
        f.price = f.exactPrice.ToFigure();
        f.amount = money::FromCents(estimates::AssemblyLineOf(f.qty, marked).amount);
        return f;
    }
    // The line-cost rule, as the bid sums cost the line (a per-item line is quantity x price), then
    // the markup.
    estimates::LineInputs line = row.line;
    line.tType = 0;
    estimates::LineCostState state;
    f.material = estimates::LineCents(line, state);
    if (f.hasWeight) {
        f.weight = state.LastLineWeight;
        f.weightPer = row.line.weightPer;
        // Kept exact for the weight column and the per-weight price: quantity x length x weight
        // per length unit.
        f.exactWeight = f.exactQty * f.exactLength * money::Exact::OfFigure(row.line.weightPer);
    }
    f.price = WithMarkup(row.line.price, markup.MaterialMarkupRate);
    f.exactPrice = ExactWithMarkup(row.line.price, markup.MaterialMarkupRate);
    f.amount = money::FromCents(MarkedUp(f.material, markup.MaterialMarkupRate));
    return f;
}

std::vector<ListedLine> ListedLinesOf(std::span<const DetailEstimate> estimates,
                                      const MarkupFractions& markup,
                                      const std::optional<SpreadMarkup>& spread)
{
    // The optional spread becomes a callback that ignores the sums whenever a spread is given.
    return ListedLinesOf(estimates, markup, [&](Cents material, Cents labor) {
        return spreadOf(spread, markup, material, labor);
    });
}

std::vector<ListedLine> ListedLinesOf(std::span<const DetailEstimate> estimates,
                                      const MarkupFractions& markup, const SpreadFor& spreadFor)
{
    // Every listed line of every estimate, then the markup shared out over all of them.
    std::vector<ListedLine> listed;
    std::vector<Cents> material, labor;
    for (std::size_t e = 0; e < estimates.size(); ++e) {
        const DetailEstimate& estimate = estimates[e];
        std::vector<estimates::EstimateItemRow> rows; // for the members of assembly headers
        rows.reserve(estimate.items.size());
        for (const LineListItem& item : estimate.items)
            rows.push_back(item.row);
        for (const LineListItem& item : estimate.items) {
            const estimates::EstimateItemRow& row = item.row;
            // Lines of another estimate, deleted lines and assembly members are not listed;
            // members reach the amount only through their header.
            if (row.pid != estimate.pid || row.deleted ||
                estimates::RowKindOf(row.s4, row.s5) == EstimateRowKind::AssemblyMember)
                continue;
            const LineFigures f = LineFiguresOf(item, rows, markup);
            // Each listed line points at its item inside estimates, so estimates must outlive the
            // result; its amount is filled in below.
            listed.push_back({e, &item, f, 0});
            material.push_back(f.material);
            labor.push_back(f.labor);
        }
    }
    // The callback gets the unmarked sums of all estimates together, so one markup is shared over
    // the whole list; ShareOut splits each kind by the lines' cents, and a line's amount is its
    // cents plus both shares.
    const SpreadMarkup share = spreadFor ? spreadFor(sumOf(material), sumOf(labor))
                                         : spreadOf(std::nullopt, markup, sumOf(material), sumOf(labor));
    const std::vector<Cents> materialShares = money::ShareOut(share.material, material);
    const std::vector<Cents> laborShares = money::ShareOut(share.labor, labor);
    for (std::size_t i = 0; i < listed.size(); ++i)
        listed[i].amount = money::AddCents(money::AddCents(material[i], materialShares[i]),
                                           money::AddCents(labor[i], laborShares[i]));
    return listed;
}

QStringList EstimateDetailLines(std::span<const DetailEstimate> estimates, const MarkupFractions& markup,
                                const std::optional<SpreadMarkup>& spread, const QStringList& costBasisNames,
                                bool unitsShown)
{
    // The walk below relies on ListedLinesOf listing estimates in order, advancing next through
    // the lines of estimate e.
    const std::vector<ListedLine> listed = ListedLinesOf(estimates, markup, spread);
    QStringList lines;
    std::size_t next = 0;
    for (std::size_t e = 0; e < estimates.size(); ++e) {
        const QString& desc = estimates[e].desc;
        // Each estimate opens with a "desc" line and an "eject" heading padded with five tabs; an
        // estimate with no listed lines still gets its heading and a 0.00 total.
        lines << QStringLiteral("desc") + Tab + desc;
        lines << QStringLiteral("eject") + Tab + desc + QStringLiteral(" details") + QString(5, Tab);
        Cents total = 0;
        for (; next < listed.size() && listed[next].estimate == e; ++next) {
            money::AddTo(total, listed[next].amount);
            lines << itemFields(*listed[next].item, listed[next].figures, listed[next].amount, costBasisNames,
                                unitsShown);
        }
        lines << QString();
        // The total sits in the seventh field, under the amount column, and adds the printed line
        // amounts in cents.
        lines << QString(6, Tab) + money2(money::FromCents(total));
    }
    return lines;
}

QStringList EstimateDetailLines(const QString& estimateDesc, std::int64_t pid,
                                std::span<const LineListItem> items, const MarkupFractions& markup,
                                const QStringList& costBasisNames, bool unitsShown)
{
    const DetailEstimate estimate{estimateDesc, pid, {items.begin(), items.end()}};
    // Without a spread the estimate is marked up by its own fractions on its own sums.
    return EstimateDetailLines({&estimate, 1}, markup, std::nullopt, costBasisNames, unitsShown);
}

QStringList SummaryLines(const QString& caption, std::int64_t bidId, std::span<const SummaryRow> rows,
                         const MarkupFractions& markup, const std::optional<SpreadMarkup>& spread)
{
    // The stored sums in cents; the markup shared out over the rows, labor and material apart.
    std::vector<const SummaryRow*> bidRows;
    std::vector<Cents> material, labor;
    for (const SummaryRow& row : rows) {
        // Rows are read for every bid; only this bid's enter the sums and the spread.
        if (row.bidId != bidId)
            continue;
        bidRows.push_back(&row);
        labor.push_back(money::ToCents(row.laborSum));
        material.push_back(money::ToCents(row.matsSum));
    }
    const SpreadMarkup share = spreadOf(spread, markup, sumOf(material), sumOf(labor));
    const std::vector<Cents> materialShares = money::ShareOut(share.material, material);
    const std::vector<Cents> laborShares = money::ShareOut(share.labor, labor);

    QStringList lines;
    // Summary rows have seven fields with labor, material and total in the last three; the footer
    // puts the three totals under them after four tabs.
    lines << QStringLiteral("eject") + Tab + caption + QStringLiteral(" summary") + QString(2, Tab);
    Cents laborTotal = 0;
    Cents materialTotal = 0;
    Cents grandTotal = 0;
    for (std::size_t i = 0; i < bidRows.size(); ++i) {
        // The row total and every column total add the figures printed.
        const Cents rowLabor = money::AddCents(labor[i], laborShares[i]);
        const Cents rowMaterial = money::AddCents(material[i], materialShares[i]);
        const Cents rowTotal = money::AddCents(rowLabor, rowMaterial);
        lines << join({bidRows[i]->desc.trimmed(), QString(), QString(), QString(),
                       money2(money::FromCents(rowLabor)), money2(money::FromCents(rowMaterial)),
                       money2(money::FromCents(rowTotal))});
        money::AddTo(laborTotal, rowLabor);
        money::AddTo(materialTotal, rowMaterial);
        money::AddTo(grandTotal, rowTotal);
    }
    lines << QString();
    lines << QString(4, Tab) + money2(money::FromCents(laborTotal)) + Tab +
                 money2(money::FromCents(materialTotal)) + Tab + money2(money::FromCents(grandTotal));
    return lines;
}

// Fields count from 1; an n out of range gives the last field, e.g. "a\tb" with n 5 gives "b", and
// an empty line gives an empty field.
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
    // Links go into a set, so a duplicate link adds its estimate once; records marked deleted in
    // the file or by DELETEDX are ignored.
    std::unordered_set<std::int64_t> linked;
    {
        // This scope ends before the project file is opened.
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
    // Without live links the project file is not read at all.
    if (linked.empty())
        return estimates;
    FileScope projects(data_.ProjectsTable3);
    dbf::Table& file = projects.file();
    const int pid = file.field("PID"), desc = file.field("DESC"), deleted = file.field("DELETEDX");
    // The result follows the project file's record order, not the link order.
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
    // The four own fields go after the row's, so their values start at EstimateRowFieldCount,
    // which must equal the number of fields EstimateRowFields returns.
    fields.insert(fields.end(),
                  {file.field("DESC"), file.field("TYPESTR"), file.field("ESTID"), file.field("S3")});
    std::vector<dbf::FieldValue> v;
    items.reserve(records.size());
    for (int recno : records) {
        file.read(recno);
        // Only the file's deletion mark is skipped here; DELETEDX rows are kept in row.deleted and
        // dropped when listed.
        if (file.isDeleted())
            continue;
        file.readValues(fields, v);
        LineListItem item;
        item.row = estimates::EstimateRowFrom(v);
        constexpr int own = estimates::EstimateRowFieldCount; // this reader's fields follow the row's
        item.desc = v[own + 0].text;
        item.typeStr = v[own + 1].text;
        item.estId = v[own + 2].integer;
        item.taxable = v[own + 3].boolean;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<SummaryRow> BidLineList::readSummaryRows(bool locations)
{
    // Both summary files are read through the MATSDESC index, so rows come in description order;
    // the previous index is set back after.
    dataset::TableComponent& table = locations ? data_.LocssumTable : data_.MatssumTable;
    FileScope scope(table);
    const QString previousIndex = table.indexName();
    table.setIndexName(QStringLiteral("MATSDESC"));
    table.refresh();
    std::vector<SummaryRow> rows;
    // Every bid's rows are read; SummaryLines keeps the bid asked for.
    for (table.first(); !table.eof(); table.next()) {
        rows.push_back({table.integer(QStringLiteral("BIDID")), table.text(QStringLiteral("MATSDESC")),
                        table.number(QStringLiteral("LABORSUM")), table.number(QStringLiteral("MATSSUM"))});
    }
    table.setIndexName(previousIndex);
    return rows;
}

// The same listing as the details, so each total is what the addendum prints for the estimate, in
// cents. result[i] belongs to estimates[i], the index each ListedLine carries; taxableMaterial
// adds only the unmarked material cents of lines marked taxable.
std::vector<BidLineList::EstimateTotal> BidLineList::EstimateTotals(std::int64_t bidId,
                                                                    const MarkupFractions& markup,
                                                                    const std::optional<SpreadMarkup>& spread)
{
    std::vector<DetailEstimate> estimates;
    for (const auto& [pid, desc] : BidEstimates(bidId))
        estimates.push_back({desc, pid, itemSource_(pid)});
    std::vector<EstimateTotal> result;
    for (const DetailEstimate& e : estimates)
        result.push_back({e.pid, 0, 0});
    for (const ListedLine& line : ListedLinesOf(estimates, markup, spread)) {
        money::AddTo(result[line.estimate].total, line.amount);
        if (line.item->taxable)
            money::AddTo(result[line.estimate].taxableMaterial, line.figures.material);
    }
    return result;
}

QStringList BidLineList::Build(int mode, std::int64_t bidId, const MarkupFractions& markup,
                               const QString& sectionCaption, const QString& locationCaption,
                               const QStringList& costBasisNames, const std::optional<SpreadMarkup>& spread,
                               bool unitsShown)
{
    QStringList lines;
    // The mode picks the layout; any other mode gives an empty list.
    switch (mode) {
    case EstimateDetails: {
        std::vector<DetailEstimate> estimates;
        for (const auto& [pid, desc] : BidEstimates(bidId))
            estimates.push_back({desc, pid, itemSource_(pid)});
        lines << EstimateDetailLines(estimates, markup, spread, costBasisNames, unitsShown);
        break;
    }
    case SectionSummary:
    case LocationSummary: {
        const bool locations = mode == LocationSummary;
        const std::vector<SummaryRow> rows = readSummaryRows(locations);
        // The location summary takes the location caption, the section summary the section
        // caption.
        lines << SummaryLines(locations ? locationCaption : sectionCaption, bidId, rows, markup, spread);
        break;
    }
    default:
        break;
    }
    return lines;
}

} // namespace costrel::bids
