#pragma once

#include "bids/bid_totals.h"
#include "costing/estimate_sums.h"
#include "platform/money/cents.h"
#include "platform/money/exact.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace costrel::data {
class TEstimateData;
}
namespace costrel::dbf {
class Table;
}
namespace costrel::estimates {
class EstimateItemIndex;
}

namespace costrel::bids {

// The addendum of the bid document: one text line per printed line, fields separated by tabs, at
// most seven fields. A first field "desc" starts an estimate's details, "eject" is a column heading
// line, anything else a data, spacer or total line.
//
// A line's amount is the line-cost rule's cents. The markup the bid prints on its estimates is
// shared out over the printed lines or rows (largest remainder), each line printing its amount plus
// its share: every mode ends on the bid's own figure, and every total adds the printed figures it
// totals in whole cents. A line's price multiplies out: the figures it prints x the price gives the
// printed amount to the cent (money::PriceThatMultipliesOut).

// Addendum modes.
enum LineItemMode : int { NoAddendum = 0, EstimateDetails = 1, SectionSummary = 2, LocationSummary = 3 };

// A price raised by a markup fraction: the exact decimal value x (1 + fraction), for display.
double WithMarkup(double value, double fraction);
// An amount in cents raised by a markup fraction, rounded once half away from zero.
money::Cents MarkedUp(money::Cents amount, double fraction);

// The markup the addendum shares out over its lines or rows, in cents: the markup the bid prints on
// its estimates (BidTotals). Without it, each fraction of the bid marked up on the whole of the
// lines listed, rounded once.
struct SpreadMarkup {
    money::Cents material = 0;
    money::Cents labor = 0;
};
SpreadMarkup SpreadMarkupOf(const BidTotals& totals);

// One estimate row with the texts its line shows.
struct LineListItem {
    estimates::EstimateItemRow row;
    QString desc;
    QString typeStr;        // "cw": the type column shows the cost-basis name of the slot
    bool taxable = false;   // `S3`
    std::int64_t estId = 0; // `ESTID`
};

// The figures of a free item's or an assembly header's line on the bid side (the line list and the
// estimate details of the project description), with the bid's markup.
struct LineFigures {
    int type = 0;      // the cost basis, a type below 2 taken as per item; labor rows keep theirs
    double qty = 0;    // labor: the hours, QTY x HOURS
    double length = 0; // per-length and weight-by-length types (hasLength)
    double weight = 0; // weight-by-length types: the line's weight (hasWeight)
    bool hasLength = false;
    bool hasWeight = false;
    double weightPer = 0; // weight-by-length types: the weight per length unit
    // The price with markup, exact: per length unit of a per-length line, per weight unit of a
    // weight-by-length line, per hour of a labor line, per item of any other (an assembly header:
    // its members' cost per assembly).
    double price = 0;
    money::Exact exactPrice;  // the same, held exactly: a printed price is judged by it
    money::Exact exactLength; // the length exactly (hasLength): 6 ft 1 in is 73/12 ft
    money::Exact exactQty;    // qty exactly: a labor line's hours, QTY x HOURS, every decimal
    money::Exact exactWeight; // the weight exactly (hasWeight): quantity x length x weight per unit
    double amount = 0;        // with markup, in whole cents
    // The line's cents before markup: a part line is material, a labor line labor, an assembly
    // header both (AssemblyLineOf).
    money::Cents material = 0;
    money::Cents labor = 0;
};

// An assembly header is priced by its members as the bid sums count them: each member by the
// line-cost rule except that a per-item member is quantity x price (no pricing by weight), marked
// up. The header's price is that exact cost per assembly and its amount quantity x price rounded
// once, whatever the header's own cost basis; it shows no length or weight; its cents before
// markup are the assembly's line as every sum counts it. rows are the estimate's rows, for the
// members.
LineFigures LineFiguresOf(const LineListItem& item, std::span<const estimates::EstimateItemRow> rows,
                          const estimates::MarkupFractions& markup);

// One row of matssum.DBF or locssum.DBF.
struct SummaryRow {
    std::int64_t bidId = 0;
    QString desc;
    double laborSum = 0;
    double matsSum = 0;
};

// One estimate of the bid in estimate-details mode: its rows in the order to list.
struct DetailEstimate {
    QString desc;
    std::int64_t pid = 0;
    std::vector<LineListItem> items;
};

// A line the estimate details list, with the amount it prints: its cents with its share of the
// markup. The spread markup is shared out over the lines of all the estimates.
struct ListedLine {
    std::size_t estimate = 0; // index into the estimates given
    const LineListItem* item = nullptr;
    LineFigures figures;
    money::Cents amount = 0;
};
std::vector<ListedLine> ListedLinesOf(std::span<const DetailEstimate> estimates,
                                      const estimates::MarkupFractions& markup,
                                      const std::optional<SpreadMarkup>& spread);
// The same with the markup to share out given by the cents of the lines listed.
using SpreadFor = std::function<SpreadMarkup(money::Cents material, money::Cents labor)>;
std::vector<ListedLine> ListedLinesOf(std::span<const DetailEstimate> estimates,
                                      const estimates::MarkupFractions& markup, const SpreadFor& spreadFor);
// The columns a printed line shows and the fewest decimals each prints with. A per-length line whose
// length is shown is priced per quantity x length, a weight-by-length line whose weight is shown
// per weight; a line whose length is not shown is priced per quantity shown.
struct FigureColumns {
    bool length = true;
    bool weight = true;
    int qtyDecimals = 4;
    int lengthDecimals = 2;
    int weightDecimals = 4;
    int priceDecimals = 4;
};
// The addendum's estimate details; the item lines of the project description.
FigureColumns AddendumColumns(bool unitsShown);
FigureColumns DescriptionColumns(bool unitsShown);

// The texts of a line's figures as printed: quantities (hours on a labor line) with the decimals
// they have, lengths and weights too up to six, each at least its column's; the price that
// multiplies out with them to the amount (money::PriceThatMultipliesOut), with the natural price
// (the stored price marked up) wherever that does. Length and weight are empty where the line has
// none.
struct PrintedFigures {
    QString qty, length, weight, price;
};
PrintedFigures PrintedFiguresOf(const LineFigures& f, money::Cents amount, const FigureColumns& columns);

// The lines of the estimates in estimate-details mode, for each: title, heading, one line per listed
// item, the spacer and the total. Assembly members are priced into their headers and get no line
// of their own, soft-deleted rows none at all. The spread markup is shared out over the lines of
// all the estimates, so their totals add to the bid's figure.
// unitsShown: whether the document shows the type and length columns ("Include units and lengths in
// addendum"); without them each price is per quantity shown.
QStringList EstimateDetailLines(std::span<const DetailEstimate> estimates,
                                const estimates::MarkupFractions& markup,
                                const std::optional<SpreadMarkup>& spread, const QStringList& costBasisNames,
                                bool unitsShown = true);
// One estimate alone, its markup taken on its own lines.
QStringList EstimateDetailLines(const QString& estimateDesc, std::int64_t pid,
                                std::span<const LineListItem> items, const estimates::MarkupFractions& markup,
                                const QStringList& costBasisNames, bool unitsShown = true);

// The lines of a section or location summary for one bid; rows of other bids are passed over. The
// spread markup is shared out over the rows, labor over the labor column, material over material.
QStringList SummaryLines(const QString& caption, std::int64_t bidId, std::span<const SummaryRow> rows,
                         const estimates::MarkupFractions& markup,
                         const std::optional<SpreadMarkup>& spread = std::nullopt);

// The n-th tab-separated field of a line, from 1; a line with fewer fields (or n below 1) gives
// its last field, a line without tabs itself.
QString TabField(const QString& line, int n);

// The rows of the given records of the estimate items file, or of its copy cest.DBF (same fields), in
// the order given; records flagged deleted are left out.
std::vector<LineListItem> ReadLineListItems(dbf::Table& file, std::span<const int> records);

// Builds the addendum from the tables: the bid's live estimates (links in iproj.dbf) in the
// record order of projects.dbf, each estimate's items found through the in-memory item index, and
// the summary rows of matssum.DBF or locssum.DBF in MATSDESC order.
class BidLineList {
public:
    using ItemSource = std::function<std::vector<LineListItem>(std::int64_t pid)>;

    BidLineList(data::TEstimateData& data, estimates::EstimateItemIndex& index);

    // The estimate's rows in the order to list; by default the index's file order. The main form
    // puts in its sort order here.
    void setItemSource(ItemSource source) { itemSource_ = std::move(source); }

    // The lines of a mode; modes other than 1 to 3 give none. spread is the markup the bid prints
    // on its estimates; unitsShown as for EstimateDetailLines.
    QStringList Build(int mode, std::int64_t bidId, const estimates::MarkupFractions& markup,
                      const QString& sectionCaption, const QString& locationCaption,
                      const QStringList& costBasisNames,
                      const std::optional<SpreadMarkup>& spread = std::nullopt, bool unitsShown = true);

    // Each live estimate's total as the estimate details print it (whatever the mode), and the
    // cents of its taxable part lines before markup.
    struct EstimateTotal {
        std::int64_t pid = 0;
        money::Cents total = 0;
        money::Cents taxableMaterial = 0;
    };
    std::vector<EstimateTotal> EstimateTotals(std::int64_t bidId, const estimates::MarkupFractions& markup,
                                              const std::optional<SpreadMarkup>& spread);

    // The live estimates of a bid, in projects.dbf order: PID and DESC.
    std::vector<std::pair<std::int64_t, QString>> BidEstimates(std::int64_t bidId);

    // The rows of one estimate through the index (deletion-flagged records left out).
    std::vector<LineListItem> IndexedItems(std::int64_t pid);

private:
    std::vector<SummaryRow> readSummaryRows(bool locations);

    data::TEstimateData& data_;
    estimates::EstimateItemIndex& index_;
    ItemSource itemSource_;
};

} // namespace costrel::bids
