#include "bids/item_description_lines.h"

#include "platform/report/number_text.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <memory>

namespace costrel::bids {

namespace {

using estimates::MarkupFractions;

enum Column { Desc, Unit, Qty, Length, Price, Subtotal, ColumnCount };

struct ColumnRule {
    const char* header;
    int headerChars;
    int itemChars;
    bool left;
    bool cut; // descriptions and units are cut; numbers never are
};

const std::array<ColumnRule, ColumnCount> Rules{{
    {"Item description", 20, 20, true, true},
    {"Unit", 9, 11, true, true},
    {"Qty", 9, 9, false, false},
    {"Length", 9, 9, false, false},
    {"Price per", 9, 9, false, false},
    {"Subtotal", 12, 13, false, false},
}};

std::vector<Column> columnsOf(const ItemLineOptions& options)
{
    std::vector<Column> columns{Desc};
    if (options.units)
        columns.push_back(Unit);
    columns.push_back(Qty);
    if (options.units)
        columns.push_back(Length);
    if (options.subtotals) {
        columns.push_back(Price);
        columns.push_back(Subtotal);
    }
    return columns;
}

QString money(double value)
{
    return report::moneyText(value, 2);
}

bool visible(const LineListItem& item)
{
    return item.row.s4 && !item.row.deleted;
}

QString textOf(const ItemColumnTexts& t, Column c)
{
    switch (c) {
    case Desc:
        return t.desc;
    case Unit:
        return t.unit;
    case Qty:
        return t.qty;
    case Length:
        return t.length;
    case Price:
        return t.price;
    default:
        return t.subtotal;
    }
}

} // namespace

QString PadToPixelWidth(const QString& s, int n, bool left, int pixels, const TextMeasurer& measure, bool cut)
{
    QString text = s;
    if (text.size() < n) {
        const QString blanks(n - text.size(), QLatin1Char(' '));
        text = left ? text + blanks : blanks + text;
    } else if (cut) {
        text = text.left(n);
    }
    if (pixels <= 0 || !measure)
        return text;
    const int width = measure(text);
    if (width >= pixels)
        return text;
    // The fewest blanks that reach the width. Measuring after every blank took a score of
    // measurements per column; the count is estimated from one blank's width, then corrected
    // by single blanks either way (a text's width grows with every blank added).
    auto padded = [&](int blanks) {
        const QString pad(blanks, QLatin1Char(' '));
        return left ? text + pad : pad + text;
    };
    const int blank = std::max(1, measure(padded(1)) - width);
    int count = std::max(1, (pixels - width) / blank);
    while (count > 1 && measure(padded(count - 1)) >= pixels)
        --count;
    while (measure(padded(count)) < pixels)
        ++count;
    return padded(count);
}

int ColumnPixelWidth(int width)
{
    const int stops = std::max(0, (width - 1 + ProjectDescriptionTabStop - 1) / ProjectDescriptionTabStop);
    return stops * ProjectDescriptionTabStop + 1;
}

ItemColumnTexts ItemTexts(const LineListItem& item, std::span<const estimates::EstimateItemRow> rows,
                          const MarkupFractions& markup, const QStringList& costBasisNames, bool unitsShown,
                          std::optional<money::Cents> printed)
{
    const LineFigures f = LineFiguresOf(item, rows, markup);
    const money::Cents amount = printed ? *printed : money::ToCents(f.amount);
    const PrintedFigures figures = PrintedFiguresOf(f, amount, DescriptionColumns(unitsShown));
    ItemColumnTexts t;
    t.desc = item.desc.trimmed();
    t.length = f.hasLength ? figures.length : QStringLiteral(".");
    t.qty = figures.qty;
    t.price = figures.price;
    t.subtotal = money(money::FromCents(amount));
    if (!item.row.line.isPart) {
        t.unit = QStringLiteral("Labor");
    } else if (item.typeStr.trimmed() == QLatin1String("cw")) {
        const int slot = f.type - 2;
        t.unit = slot >= 0 && slot < costBasisNames.size() ? costBasisNames.at(slot) : QString();
    } else {
        t.unit = item.typeStr.trimmed();
    }
    return t;
}

namespace {

using PrintedAmounts = QHash<const LineListItem*, money::Cents>;
using EstimateTexts = std::vector<std::vector<ItemColumnTexts>>;
using ColumnWidths = std::array<int, ColumnCount>;

std::vector<DetailEstimate> detailsOf(const std::vector<DescriptionEstimate>& estimates)
{
    std::vector<DetailEstimate> details;
    for (const DescriptionEstimate& e : estimates) {
        DetailEstimate d{e.desc, e.pid, {}};
        for (const DescriptionItem& line : e.items)
            d.items.push_back(line.item);
        details.push_back(std::move(d));
    }
    return details;
}

// The amounts the addendum prints, by line of details.
PrintedAmounts printedAmounts(const std::vector<DetailEstimate>& details, const MarkupFractions& markup,
                              const SpreadFor& spreadFor)
{
    PrintedAmounts printed;
    for (const ListedLine& line : ListedLinesOf(details, markup, spreadFor))
        printed.insert(line.item, line.amount);
    return printed;
}

// Units, quantities and the blanks of padded texts repeat from line to line: each text is measured
// once.
TextMeasurer cachedMeasurer(const TextMeasurer& measure)
{
    if (!measure)
        return {};
    auto known = std::make_shared<QHash<QString, int>>();
    return [known, measure](const QString& s) {
        if (const auto it = known->constFind(s); it != known->constEnd())
            return *it;
        const int w = measure(s);
        known->insert(s, w);
        return w;
    };
}

bool shownIn(const DescriptionItem& line, const DescriptionEstimate& estimate)
{
    return visible(line.item) && line.item.row.pid == estimate.pid;
}

// The column texts of every shown line, by estimate.
EstimateTexts columnTextsOf(const std::vector<DescriptionEstimate>& estimates,
                            const std::vector<DetailEstimate>& details, const PrintedAmounts& printed,
                            const MarkupFractions& markup, const QStringList& costBasisNames, bool units)
{
    EstimateTexts texts(estimates.size());
    for (size_t e = 0; e < estimates.size(); ++e) {
        std::vector<estimates::EstimateItemRow> rows; // for the members of assembly headers
        rows.reserve(estimates[e].items.size());
        for (const DescriptionItem& line : estimates[e].items)
            rows.push_back(line.item.row);
        for (std::size_t i = 0; i < estimates[e].items.size(); ++i) {
            const DescriptionItem& line = estimates[e].items[i];
            if (!shownIn(line, estimates[e]))
                continue;
            const auto amount = printed.constFind(&details[e].items[i]);
            texts[e].push_back(ItemTexts(
                line.item, rows, markup, costBasisNames, units,
                amount == printed.constEnd() ? std::nullopt : std::optional<money::Cents>(*amount)));
        }
    }
    return texts;
}

// Every column as wide as its widest text, header included, in the texts the lines will hold, so
// what is measured is what is shown.
ColumnWidths columnWidths(const std::vector<Column>& columns, const EstimateTexts& texts,
                          const TextMeasurer& measure)
{
    ColumnWidths width{};
    auto measureText = [&](Column c, const QString& text, int chars) {
        const QString padded = PadToPixelWidth(text, chars, Rules[c].left, 0, {}, Rules[c].cut);
        width[c] = std::max(width[c], measure ? measure(padded) : 0);
    };
    for (Column c : columns)
        measureText(c, QString::fromLatin1(Rules[c].header), Rules[c].headerChars);
    for (const auto& estimateTexts : texts)
        for (const ItemColumnTexts& t : estimateTexts)
            for (Column c : columns)
                measureText(c, textOf(t, c), Rules[c].itemChars);
    width[Desc] += 8;
    for (int& w : width)
        w = ColumnPixelWidth(w);
    return width;
}

// The width of a line: each column but the last to the tab stop after it, the last (right-justified,
// its blanks before it) to its own end.
int lineWidth(const std::vector<Column>& columns, const ColumnWidths& width)
{
    int total = 0;
    for (Column c : columns)
        total += c == columns.back() ? width[c] : width[c] + ProjectDescriptionTabStop - 1;
    return total;
}

// The narrowest the description column gets: the widest word of its header, with its spacing.
// Longer words of a description break inside the column rather than push the figures off their
// line.
int narrowestDescription(const TextMeasurer& measure)
{
    int widest = 0;
    for (const QString& word : QString::fromLatin1(Rules[Desc].header).split(QLatin1Char(' ')))
        widest = std::max(widest, measure ? measure(word) : 0);
    return widest + 8;
}

// The description column narrowed so that a line fits boxWidth, never below `narrowest`. Gives the
// widest a description's text may measure in it, 0 when it keeps its width.
int fitToBox(const std::vector<Column>& columns, ColumnWidths& width, int boxWidth, int narrowest)
{
    const int total = lineWidth(columns, width);
    if (boxWidth <= 0 || total <= boxWidth || columns.size() < 2)
        return 0;
    const int others = total - (width[Desc] + ProjectDescriptionTabStop - 1);
    const int stops = (boxWidth - others) / ProjectDescriptionTabStop; // the column and its tab
    const int narrowed = std::max(ColumnPixelWidth(narrowest), (stops - 1) * ProjectDescriptionTabStop + 1);
    if (narrowed >= width[Desc])
        return 0;
    width[Desc] = narrowed;
    return narrowed - 8;
}

// The text in pieces no wider than limit: at blanks, a word wider than the limit between its
// characters.
QStringList wrapped(const QString& text, int limit, const TextMeasurer& measure)
{
    QStringList pieces;
    QString line;
    auto breakWord = [&](QString word) {
        while (!word.isEmpty() && measure(word) > limit) {
            int n = 1;
            while (n < word.size() && measure(word.left(n + 1)) <= limit)
                ++n;
            pieces << word.left(n);
            word = word.mid(n);
        }
        return word;
    };
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (measure(joined) <= limit) {
            line = joined;
            continue;
        }
        if (!line.isEmpty())
            pieces << line;
        line = breakWord(word);
    }
    if (!line.isEmpty() || pieces.isEmpty())
        pieces << line;
    return pieces;
}

// Pads the header and item texts into tab-separated lines of the measured widths. With a narrowed
// description column (descLimit > 0) a description too long for it continues on lines of its own.
class LineFormatter {
public:
    LineFormatter(std::vector<Column> columns, const ColumnWidths& width, int descLimit, TextMeasurer measure)
        : columns_(std::move(columns)), width_(width), descLimit_(descLimit), measure_(std::move(measure))
    {
    }

    QStringList header() const
    {
        QStringList fields;
        QStringList more;
        for (Column c : columns_)
            fields << pad(c, QString::fromLatin1(Rules[c].header), true, c == Desc ? &more : nullptr);
        return QStringList{fields.join(QLatin1Char('\t'))} + more;
    }

    // An item's padded column depends on its text alone: padded once per text.
    QStringList item(const ItemColumnTexts& t)
    {
        QString line;
        QStringList more;
        for (Column c : columns_) {
            const QString text = textOf(t, c);
            if (c != columns_.front())
                line += QLatin1Char('\t');
            if (c == Desc && descLimit_ > 0) {
                line += pad(c, text, false, &more);
                continue;
            }
            auto it = padded_[c].constFind(text);
            if (it == padded_[c].constEnd())
                it = padded_[c].insert(text, pad(c, text, false, nullptr));
            line += *it;
        }
        return QStringList{line} + more;
    }

private:
    QString pad(Column c, const QString& text, bool header, QStringList* more) const
    {
        const int chars = header ? Rules[c].headerChars : Rules[c].itemChars;
        if (c != Desc || descLimit_ <= 0 || !measure_)
            return PadToPixelWidth(text, chars, Rules[c].left, width_[c], measure_, Rules[c].cut);
        QStringList pieces = wrapped(Rules[c].cut ? text.left(chars) : text, descLimit_, measure_);
        const QString first = pieces.takeFirst();
        if (more)
            *more = pieces;
        return PadToPixelWidth(first, 0, true, width_[c], measure_, false);
    }

    std::vector<Column> columns_;
    ColumnWidths width_;
    int descLimit_ = 0;
    TextMeasurer measure_;
    std::array<QHash<QString, QString>, ColumnCount> padded_;
};

} // namespace

QStringList ItemDescriptionLines::Build(const std::vector<DescriptionEstimate>& estimates,
                                        const ItemLineOptions& options, std::int64_t itemId,
                                        const MarkupFractions& markup, const QStringList& costBasisNames,
                                        bool& headerAdded, const SpreadFor& spreadFor) const
{
    const std::vector<Column> columns = columnsOf(options);
    const std::vector<DetailEstimate> details = detailsOf(estimates);
    const PrintedAmounts printed = printedAmounts(details, markup, spreadFor);
    const TextMeasurer measure = cachedMeasurer(measure_);
    const EstimateTexts texts =
        columnTextsOf(estimates, details, printed, markup, costBasisNames, options.units);
    ColumnWidths widths = columnWidths(columns, texts, measure);
    const int descLimit = fitToBox(columns, widths, options.boxWidth, narrowestDescription(measure));
    LineFormatter format(columns, widths, descLimit, measure);
    const QStringList headerLine = format.header();

    QStringList lines;
    for (size_t e = 0; e < estimates.size(); ++e) {
        const DescriptionEstimate& estimate = estimates[e];
        if (itemId == 0 && estimates.size() > 1)
            lines << QString() << estimate.desc.trimmed() << QString();
        size_t next = 0;
        bool first = true;
        for (const DescriptionItem& line : estimate.items) {
            if (!shownIn(line, estimate))
                continue;
            const QStringList text = format.item(texts[e][next++]);
            if (itemId == 0) {
                if (first)
                    lines << headerLine;
                first = false;
                lines << text;
            } else if (line.estId == itemId) {
                if (!headerAdded)
                    lines << headerLine;
                headerAdded = true;
                lines << text;
                return lines;
            }
        }
        if (itemId == 0)
            lines << QString();
    }
    return lines;
}

} // namespace costrel::bids
