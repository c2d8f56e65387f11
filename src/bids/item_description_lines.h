#pragma once

// The item lines that "Add estimate details" appends to the project description: up to six
// columns joined by tabs, each padded with blanks to one width in pixels of the description font,
// so the columns line up where the description is shown and printed.
#include "bids/bid_line_list.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace costrel::bids {

// The width in pixels of a text in the description font.
using TextMeasurer = std::function<int(const QString&)>;

// Pads s with blanks to n characters (after it when left, before it otherwise) or cuts it to n when
// cut is set; then, when pixels > 0, adds blanks on the same side until it measures at least pixels.
// A text already wider keeps its width.
QString PadToPixelWidth(const QString& s, int n, bool left, int pixels, const TextMeasurer& measure,
                        bool cut = true);

// The tab stop distance of the project description, in pixels (1/96 inch in print), the same on
// the tab and in print. Columns are padded to just past a tab stop, so the tab after a column ends
// on the same stop on every line whatever a blank's width (less than the distance less one).
inline constexpr int ProjectDescriptionTabStop = 16;

// The pixel width a column is padded to: the first tab stop plus one at or beyond width.
int ColumnPixelWidth(int width);

// One visible row of an estimate copy with the item key that a double click names.
struct DescriptionItem {
    LineListItem item;
    std::int64_t estId = 0;
};

struct DescriptionEstimate {
    std::int64_t pid = 0;
    QString desc;
    std::vector<DescriptionItem> items; // the copy's rows in its sort order, members included
};

// The column texts of one line, unpadded.
struct ItemColumnTexts {
    QString desc, unit, qty, length, price, subtotal;
};

// The texts of a visible row: a free item or an assembly header (whose price is its members' cost
// with markup). rows are the estimate's rows, for the members. The subtotal is the amount the
// addendum prints for the line when given, else the line's own; the quantity and length print with
// the decimals they have, and the price is one that multiplies out with them to the subtotal
// (PrintedFiguresOf), per quantity when the length is not shown.
ItemColumnTexts ItemTexts(const LineListItem& item, std::span<const estimates::EstimateItemRow> rows,
                          const estimates::MarkupFractions& markup, const QStringList& costBasisNames,
                          bool unitsShown, std::optional<money::Cents> printed = std::nullopt);

struct ItemLineOptions {
    bool subtotals = true; // "Include subtotals": the price and subtotal columns
    bool units = false;    // "Include units and lengths": the unit and length columns
    // The width of the description's box on paper, in pixels of the measure (0: no limit). Lines
    // wider than the box give up description width; a description longer than its column then
    // continues on lines of its own under itself, so no figure leaves its line.
    int boxWidth = 0;
};

class ItemDescriptionLines {
public:
    explicit ItemDescriptionLines(TextMeasurer measure) : measure_(std::move(measure)) {}

    // The lines of every visible item (itemId 0) or of the one item whose ESTID is itemId. With an
    // item, the column header goes before it only while headerAdded is false (and sets it). Each
    // line's subtotal is the amount the addendum's estimate details print for it: its cents with
    // its share of the markup spreadFor gives for all the lines (each fraction on the whole of
    // them without it).
    QStringList Build(const std::vector<DescriptionEstimate>& estimates, const ItemLineOptions& options,
                      std::int64_t itemId, const estimates::MarkupFractions& markup,
                      const QStringList& costBasisNames, bool& headerAdded,
                      const SpreadFor& spreadFor = {}) const;

private:
    TextMeasurer measure_;
};

} // namespace costrel::bids
