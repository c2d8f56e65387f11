#include "reports/report_columns.h"

#include "platform/dataset/table_component.h"
#include "platform/report/text_measure.h"
#include "reports/copy_row.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace costrel::reports {

using report::Band;
using report::Label;
using Col = EstimateGridColumns;

namespace {

struct LeftColumn {
    const char* heading;
    const char* cell;
    int column;
};
const LeftColumn leftColumns[] = {{"AssyLabel", "Assy", Col::Assembly},
                                  {"VendorLabel", "Vendor", Col::Vendor},
                                  {"SectionLabel", "Section", Col::Section},
                                  {"LocationLabel", "Location", Col::Location},
                                  {"TaxableLabel", "Taxable", Col::Taxable}};

const char* const rightCells[] = {"Type", "Qty", "Length", "PricePer", "Hours", "Weight", "Total"};

constexpr double CellPadding = 6;       // room beside a cell's text, so neighbours never touch
constexpr double LeastDescription = 21; // what the grid's widths must leave the description
constexpr int MostLinesSought = 12;     // beyond this the wrapped columns keep their least widths
constexpr double Blank = 4;             // wider than a blank of the 10-point face

QFont bold()
{
    return report::reportFont(QStringLiteral("Arial"), 10, true, false);
}

void place(report::Element* element, double left, double width)
{
    if (!element)
        return;
    element->geometry.moveLeft(left);
    element->geometry.setWidth(std::max(0.0, width));
}

void placeHeading(Band& header, const char* name, double left, double width, double top, const QString& text)
{
    Label* label = header.label(QLatin1String(name));
    if (!label)
        return;
    label->geometry = QRectF(left, top, std::max(0.0, width), 17);
    label->setCaption(text);
}

// The column headings of the page header ("DescLabel", "PricePerLabel1", ...), not its titles.
bool isItemHeading(const QString& name)
{
    return name.endsWith(QLatin1String("Label")) || name.endsWith(QLatin1String("Label1")) ||
           name.endsWith(QLatin1String("Label2"));
}

double headingWidth(const QString& heading)
{
    double width = 0;
    for (const QString& line : heading.split(QLatin1Char('\n')))
        width = std::max(width, report::textWidth(bold(), line));
    return width;
}

// A one-line column (a flag or a figure): the grid's width, or its longest value and its heading
// when they are wider.
// Texts are measured at 10 points; at a smaller size they take `scale` of that.
double oneLine(double base, const ItemColumnChoices& choices, const QString& cell, const QString& heading,
               double scale)
{
    double width = headingWidth(heading);
    if (choices.texts) {
        if (auto it = choices.texts->widest.find(cell); it != choices.texts->widest.end())
            width = std::max(width, it->second);
    }
    return std::max(scale < 1 ? 0.0 : base, width * scale + CellPadding);
}

// The lines a caption takes at a width, broken as the page breaks it.
int linesAt(const MeasuredText& text, double width)
{
    int lines = 1;
    double x = 0;
    for (size_t i = 0; i < text.words.size(); ++i) {
        double word = text.words[i];
        if (x + word > width && x > 0) {
            ++lines;
            x = 0;
        }
        for (; word > width && width > 0; word -= width)
            ++lines;
        x += word + text.blanks[i];
    }
    return lines;
}

// The least width at which a caption takes at most `lines` lines, not below `least`.
double widthForLines(const MeasuredText& text, int lines, double least)
{
    if (linesAt(text, least) <= lines)
        return least;
    double low = least, high = std::max(least, text.whole + 0.5);
    for (int i = 0; i < 24 && high - low > 0.25; ++i) {
        const double middle = (low + high) / 2;
        (linesAt(text, middle) <= lines ? high : low) = middle;
    }
    return high;
}

// A column whose captions wrap at their blanks: names and the description.
struct WrappedColumn {
    const std::vector<MeasuredText>* texts = nullptr;
    double least = 0; // the grid's width, its heading and its longest word
    double width = 0;
    double scale = 1; // of the texts as measured

    double forLines(int lines) const
    {
        double width = least;
        if (!texts)
            return width;
        double widestWord = 0;
        for (const MeasuredText& text : *texts)
            widestWord = std::max(widestWord, text.widestWord);
        for (const MeasuredText& text : *texts) {
            // Lines filled word by word each hold more than the width less a word and a blank, so
            // this and every shorter caption keep to `lines` at the width already found.
            if ((text.whole / lines + widestWord + Blank) * scale + CellPadding <= width)
                break;
            width = std::max(width,
                             widthForLines(text, lines, (least - CellPadding) / scale) * scale + CellPadding);
        }
        return width;
    }
    double whole() const { return forLines(1); }
};

// Shares `room` among wrapped columns: each at least its least width; then the fewest lines that
// every one of them can keep to; then names whole on one line, the description taking the rest.
// False when even the least widths do not fit.
bool shareRoom(std::vector<WrappedColumn*>& columns, WrappedColumn& description, double room)
{
    std::vector<WrappedColumn*> all = columns;
    all.push_back(&description);
    double least = 0;
    for (const WrappedColumn* c : all)
        least += c->least;
    if (least > room)
        return false;
    for (WrappedColumn* c : all)
        c->width = c->least;
    for (int lines = 1; lines <= MostLinesSought; ++lines) {
        std::vector<double> widths;
        double sum = 0;
        for (const WrappedColumn* c : all) {
            widths.push_back(c->forLines(lines));
            sum += widths.back();
        }
        if (sum <= room) {
            for (size_t i = 0; i < all.size(); ++i)
                all[i]->width = widths[i];
            break;
        }
    }
    double left = room;
    for (const WrappedColumn* c : all)
        left -= c->width;
    for (WrappedColumn* c : columns) {
        const double grow = std::min(left, std::max(0.0, c->whole() - c->width));
        c->width += grow;
        left -= grow;
    }
    description.width += left;
    return true;
}

} // namespace

namespace {

// The widest part of a word broken after each of its hyphens, as the page breaks a word too long
// for its line; parts longer than LongestWholeWord characters break anyway and do not count.
double widestPiece(const QFont& font, const QString& word, double whole)
{
    if (!word.contains(QLatin1Char('-')))
        return word.size() <= LongestWholeWord ? whole : 0;
    double widest = 0;
    qsizetype start = 0;
    while (start < word.size()) {
        qsizetype end = word.indexOf(QLatin1Char('-'), start);
        end = end < 0 ? word.size() : end + 1;
        if (end - start <= LongestWholeWord)
            widest = std::max(widest, report::textWidth(font, word.mid(start, end - start)));
        start = end;
    }
    return widest;
}

} // namespace

CellTexts measureCells(Band& cells, report::RowSource& rows, const std::function<bool()>& fill)
{
    CellTexts out;
    for (const auto& element : cells.elements())
        if (auto* label = dynamic_cast<Label*>(element.get()))
            label->setFont(report::reportFont());
    std::map<QString, QSet<QString>> captions;
    for (bool more = rows.first(); more; more = rows.next()) {
        if (!fill())
            continue;
        for (const auto& element : cells.elements()) {
            const auto* label = dynamic_cast<const Label*>(element.get());
            if (!label || label->caption().isEmpty())
                continue;
            if (label->wordWrap) {
                captions[label->name].insert(label->caption());
                continue;
            }
            double& width = out.widest[label->name];
            width = std::max(width, report::textWidth(label->font(), label->caption()));
        }
    }
    for (const auto& [name, texts] : captions) {
        const QFont font = cells.label(name)->font();
        const double blank = report::textWidth(font, QStringLiteral(" "));
        QHash<QString, double> measured;
        std::vector<MeasuredText>& list = out.wrapped[name];
        for (const QString& caption : texts) {
            MeasuredText text;
            for (const QString& word : caption.split(QLatin1Char(' '))) {
                if (word.isEmpty() && !text.blanks.empty()) {
                    text.blanks.back() += blank;
                    continue;
                }
                auto it = measured.find(word);
                if (it == measured.end())
                    it = measured.insert(word, report::textWidth(font, word));
                text.words.push_back(*it);
                text.blanks.push_back(blank);
                if (word.size() <= LongestWholeWord)
                    text.longestWord = std::max(text.longestWord, *it);
                text.widestWord = std::max(text.widestWord, *it);
                text.widestPiece = std::max(text.widestPiece, widestPiece(font, word, *it));
            }
            text.whole = report::textWidth(font, caption);
            double& widest = out.widest[name];
            widest = std::max(widest, text.whole);
            list.push_back(std::move(text));
        }
        std::sort(list.begin(), list.end(),
                  [](const MeasuredText& a, const MeasuredText& b) { return a.whole > b.whole; });
    }
    return out;
}

void fitWrappedCells(Band& cells, double minHeight, double leastCellHeight, double linePad, double below)
{
    double bottom = 0;
    for (const auto& element : cells.elements()) {
        auto* label = dynamic_cast<Label*>(element.get());
        if (!label || !label->wordWrap)
            continue;
        const qsizetype lines = std::max<qsizetype>(
            1, report::wrapText(label->font(), label->caption(), label->geometry.width()).size());
        label->geometry.setHeight(
            std::max(leastCellHeight, double(lines) * report::lineHeight(label->font()) + linePad));
        bottom = std::max(bottom, label->geometry.bottom());
    }
    cells.height = std::max(minHeight, bottom + below);
}

void addItemColumns(Band& header, ItemColumnStyle style)
{
    QStringList names;
    if (style == ItemColumnStyle::WithCode)
        names << "CodeLabel";
    for (const LeftColumn& c : leftColumns)
        names << QLatin1String(c.heading);
    names << "DescLabel"
          << "TypeLabel"
          << "QtyLabel"
          << "LengthLabel1"
          << "PricePerLabel1"
          << "PricePerLabel2"
          << "HoursLabel1"
          << "HoursLabel2"
          << "WeightLabel1"
          << "WeightLabel2"
          << "TotalLabel";
    for (const QString& name : names) {
        Label& label = header.addLabel(name, QRectF(0, 36, 0, 17));
        label.setFont(bold());
        if (name != "DescLabel" && name != "CodeLabel" && !name.startsWith("Assy") &&
            !name.startsWith("Vendor") && !name.startsWith("Section") && !name.startsWith("Location") &&
            !name.startsWith("Taxable"))
            label.alignment = Qt::AlignRight;
    }
}

void addItemCells(Band& band, ItemColumnStyle style)
{
    // The taxable flag prints on one line; codes, names and the description wrap, at blanks where
    // they have them.
    if (style == ItemColumnStyle::WithCode)
        band.addLabel(QStringLiteral("Code"), QRectF(0, 2, 0, 35)).wordWrap = true;
    for (const LeftColumn& c : leftColumns) {
        Label& label = band.addLabel(QLatin1String(c.cell), QRectF(0, 2, 0, 35));
        label.wordWrap = c.column != Col::Taxable;
    }
    band.addLabel(QStringLiteral("Desc"), QRectF(0, 2, 0, 35)).wordWrap = true;
    for (const char* name : rightCells)
        band.addLabel(QLatin1String(name), QRectF(0, 2, 0, 17)).alignment = Qt::AlignRight;
}

namespace {

// Left edges of the total heading and of the total cell, by paper and orientation.
std::pair<double, double> totalEdges(const report::PageSetup& setup)
{
    const bool landscape = setup.orientation == report::Orientation::Landscape;
    switch (setup.paper) {
    case report::PaperSize::Legal:
        return landscape ? std::pair{1173.0, 1173.0} : std::pair{655.0, 650.0};
    case report::PaperSize::A4:
        return landscape ? std::pair{959.0, 955.0} : std::pair{631.0, 625.0};
    case report::PaperSize::Letter:
        break;
    }
    return landscape ? std::pair{895.0, 885.0} : std::pair{655.0, 650.0};
}

} // namespace

double totalAnchor(const report::PageSetup& setup)
{
    return totalEdges(setup).first;
}

namespace {

enum class Fit { Fits, TooNarrowForTheGrid, TooNarrowForTheTexts };

// How far words may break: not at all; a code after its hyphens only; anywhere, the columns keeping
// the grid's widths.
enum class Breaks { None, AfterHyphens, Anywhere };

// The right-hand columns, leftwards from the total: weight, hours, price per, length, quantity and
// type, headings and cells; takes their widths off `gridRoom` and gives the type column's left.
double placeRightColumns(report::Report& report, Band& cells, const EstimateGridColumns& columns,
                         const ItemColumnChoices& choices, double scale, double& gridRoom)
{
    Band& header = *report.pageHeader;
    const double bandWidth = report.bandWidth();
    const double top = choices.headingTop;
    const double upper = choices.upperHeadingTop;
    // Both total texts end at the band's right edge.
    // A total wider than the room right of the anchor moves the anchor left.
    const double totalBase = choices.totalShown ? columns.width(Col::Total) + 10 : 0;
    const double totalWidth = choices.totalShown ? oneLine(totalBase, choices, QStringLiteral("Total"),
                                                           QStringLiteral("Total"), scale)
                                                 : 0;
    const auto [headingEdge, cellEdge] = totalEdges(report.setup);
    const double shift = std::max(0.0, cellEdge + totalWidth - bandWidth);
    const double anchor = headingEdge - shift;
    gridRoom -= totalBase;
    placeHeading(header, "TotalLabel", anchor, bandWidth - anchor, top,
                 choices.totalShown ? QStringLiteral("Total") : QString());
    const double cellLeft = cellEdge - shift;
    place(cells.find(QStringLiteral("Total")), cellLeft, bandWidth - cellLeft);

    struct Right {
        const char* cell;
        const char* upperName;
        const char* lowerName;
        const char* upperText;
        const char* lowerText;
        bool shown;
        double base;
    };
    const bool lengthShown =
        columns.titled(Col::Meters) || columns.titled(Col::Feet) || columns.titled(Col::Inches);
    double lengthBase = 0;
    for (int i = 0; i < 3; ++i) {
        if (columns.titled(Col::Meters + i))
            lengthBase = std::max<double>(lengthBase, columns.lengthWidths[size_t(i)]);
    }
    const bool pricePerShown = columns.titled(Col::PricePer) && choices.pricePerShown;
    const Right right[] = {
        {"Weight", "WeightLabel1", "WeightLabel2", "Total", "weight", columns.titled(Col::TotalWeight),
         double(columns.width(Col::TotalWeight))},
        {"Hours", "HoursLabel1", "HoursLabel2", "Total", "hours", columns.titled(Col::TotalHours),
         double(columns.width(Col::TotalHours))},
        {"PricePer", "PricePerLabel1", "PricePerLabel2", "Price", "Per", pricePerShown,
         pricePerShown ? double(columns.width(Col::PricePer)) : 0},
        {"Length", "LengthLabel1", nullptr, "Length", nullptr, lengthShown, lengthBase},
    };
    // The left edge of the text placed last: a figure column's cell may be wider than the column
    // before it (a total moved left), so the next column ends a gap before whichever is further left.
    double edge = std::min(anchor, cellLeft);
    for (const Right& r : right) {
        const double base = r.shown ? r.base + 10 : 0;
        const double width = r.shown ? oneLine(base, choices, QLatin1String(r.cell),
                                               QLatin1String(r.upperText) + QLatin1Char('\n') +
                                                   QLatin1String(r.lowerText ? r.lowerText : ""),
                                               scale)
                                     : 0;
        const double gap = r.shown ? 5 : 0;
        const double left = edge - gap - width;
        gridRoom -= base;
        const bool twoLines = r.lowerName != nullptr;
        placeHeading(header, r.upperName, left, width, twoLines ? upper : top,
                     r.shown ? QLatin1String(r.upperText) : QString());
        if (twoLines)
            placeHeading(header, r.lowerName, left, width, top,
                         r.shown ? QLatin1String(r.lowerText) : QString());
        place(cells.find(QLatin1String(r.cell)), left, width);
        edge = left;
    }
    const double qtyBase = columns.width(Col::Quantity) + 10;
    const double qtyWidth = oneLine(qtyBase, choices, QStringLiteral("Qty"), QStringLiteral("Qty"), scale);
    const double qtyLeft = edge - 5 - qtyWidth;
    placeHeading(header, "QtyLabel", qtyLeft, qtyWidth, top, QStringLiteral("Qty"));
    place(cells.find(QStringLiteral("Qty")), qtyLeft, qtyWidth);
    const double typeBase = columns.width(Col::Type) + 35;
    const double typeWidth =
        oneLine(typeBase, choices, QStringLiteral("Type"), QStringLiteral("Type"), scale);
    const double typeLeft = qtyLeft - 5 - typeWidth;
    placeHeading(header, "TypeLabel", typeLeft, typeWidth, top, QStringLiteral("Type"));
    place(cells.find(QStringLiteral("Type")), typeLeft, typeWidth);
    gridRoom -= qtyBase + typeBase;
    return typeLeft;
}

// Lines and full-width texts follow the page width.
void stretchPageLines(report::Report& report)
{
    const double bandWidth = report.bandWidth();
    for (Band* band : {report.pageHeader, report.pageFooter}) {
        for (const auto& element : band->elements()) {
            if (element->name.endsWith(QLatin1String("Line1")) ||
                element->name == QLatin1String("BottomLine") ||
                element->name == QLatin1String("ProjectDesc") ||
                element->name.startsWith(QLatin1String("Address")) ||
                element->name.startsWith(QLatin1String("SubTitle")))
                element->geometry.setWidth(bandWidth);
        }
    }
}

// Places the columns with the texts at `scale` of 10 points. With Breaks::Anywhere the codes, names
// and descriptions start at the grid's widths and a word longer than its column breaks inside it;
// otherwise each of them is at least as wide as its longest word, or its longest part between hyphens.
Fit layOutAt(report::Report& report, Band& cells, const EstimateGridColumns& columns, ItemColumnStyle style,
             const ItemColumnChoices& choices, double scale, Breaks breaks)
{
    Band& header = *report.pageHeader;
    const double bandWidth = report.bandWidth();
    const double top = choices.headingTop;
    // What the grid's widths leave the description: more than 40 units, or the page is too narrow.
    double gridRoom = bandWidth;

    const double typeLeft = placeRightColumns(report, cells, columns, choices, scale, gridRoom);

    // Left-hand columns, rightwards from 0: the taxable flag on one line, the code, the names and the
    // description sharing what is left before the type column.
    double fixedWidths = 0;
    const std::vector<MeasuredText> none;
    // A wrapped column's least width: its heading and its longest word (unless words break), and the
    // grid's width while the texts print at their full size.
    auto wrapped = [&](const QString& cell, double base, const QString& heading) {
        WrappedColumn column;
        column.texts = &none;
        column.scale = scale;
        double word = 0;
        if (choices.texts) {
            if (auto it = choices.texts->wrapped.find(cell); it != choices.texts->wrapped.end()) {
                column.texts = &it->second;
                for (const MeasuredText& text : it->second)
                    word = std::max(word, breaks == Breaks::None ? text.longestWord : text.widestPiece);
            }
        }
        column.least = std::max({scale < 1 ? 0.0 : base, headingWidth(heading) * scale + CellPadding,
                                 breaks == Breaks::Anywhere ? 0.0 : word * scale + CellPadding});
        return column;
    };
    WrappedColumn code;
    std::vector<WrappedColumn*> shownNames;
    if (style == ItemColumnStyle::WithCode) {
        const double base = columns.width(Col::Code) + 10;
        code = wrapped(QStringLiteral("Code"), base, QStringLiteral("Code"));
        gridRoom -= base;
        fixedWidths += 5;
        shownNames.push_back(&code);
    }
    WrappedColumn names[std::size(leftColumns)];
    double widths[std::size(leftColumns)] = {};
    for (size_t i = 0; i < std::size(leftColumns); ++i) {
        const LeftColumn& c = leftColumns[i];
        const bool shown = columns.titled(c.column);
        if (shown || style == ItemColumnStyle::WithCode)
            fixedWidths += 5;
        if (!shown)
            continue;
        const double base = columns.width(c.column) + 10;
        const QString& title = columns.titles[size_t(c.column)];
        gridRoom -= base;
        if (c.column == Col::Taxable) {
            widths[i] = oneLine(base, choices, QLatin1String(c.cell), title, scale);
            fixedWidths += widths[i];
        } else {
            names[i] = wrapped(QLatin1String(c.cell), base, title);
            shownNames.push_back(&names[i]);
        }
    }
    WrappedColumn description = wrapped(QStringLiteral("Desc"), LeastDescription, QStringLiteral("Desc"));
    const Fit fit = gridRoom <= 40 ? Fit::TooNarrowForTheGrid
                    : shareRoom(shownNames, description, typeLeft - 5 - fixedWidths)
                        ? Fit::Fits
                        : Fit::TooNarrowForTheTexts;
    const bool fits = fit == Fit::Fits;
    if (!fits)
        for (WrappedColumn* name : shownNames)
            name->width = name->least;

    double next = 0;
    if (style == ItemColumnStyle::WithCode) {
        placeHeading(header, "CodeLabel", 0, code.width, top, QStringLiteral("Code"));
        place(cells.find(QStringLiteral("Code")), 0, code.width);
        next = code.width + 5;
    }
    for (size_t i = 0; i < std::size(leftColumns); ++i) {
        const LeftColumn& c = leftColumns[i];
        const bool shown = columns.titled(c.column);
        const double width = !shown ? 0 : c.column == Col::Taxable ? widths[i] : names[i].width;
        placeHeading(header, c.heading, next, width, top, columns.titles[size_t(c.column)]);
        place(cells.find(QLatin1String(c.cell)), next, width);
        next += width + ((shown || style == ItemColumnStyle::WithCode) ? 5 : 0);
    }
    // The description ends a gap before the type column.
    const double descWidth = fits ? typeLeft - 5 - next : 0;
    placeHeading(header, "DescLabel", next, descWidth, top, QStringLiteral("Desc"));
    place(cells.find(QStringLiteral("Desc")), next, descWidth);

    stretchPageLines(report);
    return fit;
}

} // namespace

bool layOutItemColumns(report::Report& report, Band& cells, const EstimateGridColumns& columns,
                       ItemColumnStyle style, const ItemColumnChoices& choices)
{
    // The report's 10 points, or a smaller size where the codes and figures whole and the names
    // and descriptions at their longest words need more than the page's width, but no smaller than 8
    // points: finer print is hard to read on paper, and the page is refused instead. Text is drawn at
    // whole pixels, so the sizes are those of 13, 12 and 11 pixels, and the texts measured at 10
    // points take the share of their width that a sample takes.
    // Where even 8 points would break a word, a code may break after its hyphens ("LAB-" over
    // "RECOVERY"); where even that does not fit, the columns keep the grid's widths at 10 points and a
    // code or a word longer than its column breaks inside it, onto lines of its own: the page is
    // refused only when the grid's own widths leave no room for the description.
    const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789");
    const double full = report::textWidth(report::reportFont(), sample);
    for (const auto& [points, breaks] : {std::pair{10.0, Breaks::None},
                                         {9.0, Breaks::None},
                                         {8.25, Breaks::None},
                                         {10.0, Breaks::AfterHyphens},
                                         {9.0, Breaks::AfterHyphens},
                                         {8.25, Breaks::AfterHyphens},
                                         {10.0, Breaks::Anywhere},
                                         {9.0, Breaks::Anywhere},
                                         {8.25, Breaks::Anywhere}}) {
        const QFont plain = report::reportFont(QStringLiteral("Arial"), points);
        for (const auto& element : cells.elements())
            if (auto* label = dynamic_cast<Label*>(element.get()))
                label->setFont(plain);
        for (const auto& element : report.pageHeader->elements())
            if (auto* label = dynamic_cast<Label*>(element.get()); label && isItemHeading(label->name))
                label->setFont(report::reportFont(QStringLiteral("Arial"), points, true));
        const double scale =
            points == 10 ? 1.0 : std::min(1.0, report::textWidth(plain, sample) * 1.01 / full);
        const Fit fit = layOutAt(report, cells, columns, style, choices, scale, breaks);
        if (fit != Fit::TooNarrowForTheTexts)
            return fit == Fit::Fits;
    }
    return false;
}

void placeGrandTotal(Band& band, double left, double bandWidth, double designTop, double designHeight)
{
    Label* grand = band.label(QStringLiteral("GrandTotal"));
    const double right = std::min(left + 216, bandWidth);
    const double width =
        std::min(bandWidth, std::max(right - left, report::textWidth(grand->font(), grand->caption()) + 2));
    grand->geometry = QRectF(right - width, designTop, width, grand->geometry.height());
    band.height = designHeight;
    if (grand->caption().isEmpty())
        return;
    double below = designTop;
    bool crowded = false;
    for (const auto& element : band.elements()) {
        const auto* other = dynamic_cast<const Label*>(element.get());
        if (!other || other == grand || other->caption().isEmpty() || !other->enabled)
            continue;
        const QRectF box = other->geometry;
        const double textRight =
            box.left() + std::min(box.width(), report::textWidth(other->font(), other->caption()));
        below = std::max(below, box.bottom());
        if (box.top() < grand->geometry.bottom() && box.bottom() > grand->geometry.top() &&
            textRight + 8 > grand->geometry.left())
            crowded = true;
    }
    if (!crowded)
        return;
    grand->geometry.moveTop(below + 1);
    band.height = std::max(designHeight, grand->geometry.bottom() + 4);
}

void fillLeftCells(Band& band, const EstimateGridColumns& columns, const CopyRow& row)
{
    const QString values[] = {row.assembly, row.vendor, row.section, row.location,
                              row.taxable ? QStringLiteral("True") : QStringLiteral("False")};
    for (size_t i = 0; i < std::size(leftColumns); ++i) {
        band.label(QLatin1String(leftColumns[i].cell))
            ->setCaption(columns.titled(leftColumns[i].column) ? values[i] : QString());
    }
    band.label(QStringLiteral("Desc"))->setCaption(row.desc);
}

void addPageFooter(Band& footer, double width)
{
    footer.addShape(QStringLiteral("BottomLine"), report::Shape::Kind::HorizontalLine,
                    QRectF(0, 1, width, 1));
    Label& company = footer.addLabel(QStringLiteral("MyCompany"), QRectF(0, 8, width, 17));
    company.setFont(report::reportFont(QStringLiteral("Arial"), 10, true, true));
    company.wordWrap = true;
    footer.addLabel(QStringLiteral("PageNumber"), QRectF(0, 8, 10, 17)).setAutoSize(true);
    Label& of = footer.addLabel(QStringLiteral("PageOf"), QRectF(0, 8, width, 17));
    of.alignment = Qt::AlignRight;
    of.setAutoSize(true);
}

void setFooterTexts(report::Report& report, const QString& ownCompany, const QString& estimatorName,
                    const QString& date, int pageCount, double designHeight)
{
    Band& footer = *report.pageFooter;
    const double width = report.bandWidth();
    // The company line keeps clear of the page numbers (room for four digits each, so both passes
    // lay the footer out alike) and goes on to a second line rather than under them.
    Label* company = footer.label(QStringLiteral("MyCompany"));
    const QFont plain = footer.label(QStringLiteral("PageNumber"))->font();
    const double numbers = report::textWidth(plain, QStringLiteral("Page 9999")) + 5 +
                           report::textWidth(plain, QStringLiteral("of  9999")) + 10;
    company->setCaption(ownCompany.trimmed() + QStringLiteral("    Estimator:  ") + estimatorName.trimmed() +
                        QStringLiteral("       ") + date.trimmed());
    company->geometry.setWidth(std::max(0.0, width - numbers));
    const double lineHeight = report::lineHeight(company->font());
    const qsizetype lines = std::max<qsizetype>(
        1, report::wrapText(company->font(), company->caption(), company->geometry.width()).size());
    company->geometry.setHeight(double(lines) * lineHeight);
    footer.height = std::max(designHeight, company->geometry.bottom() + 3);
    Label* of = footer.label(QStringLiteral("PageOf"));
    of->geometry.moveRight(width);
    of->setCaption(QStringLiteral("of  %1").arg(pageCount));
}

double wrapTitle(Label& title, double width)
{
    title.wordWrap = true;
    const double lineHeight = report::lineHeight(title.font());
    const qsizetype lines =
        std::max<qsizetype>(1, report::wrapText(title.font(), title.caption(), width).size());
    title.geometry.setWidth(width);
    title.geometry.setHeight(double(lines) * lineHeight);
    return double(lines - 1) * lineHeight;
}

void placePageNumber(Band& footer, int pageCounter)
{
    Label* number = footer.label(QStringLiteral("PageNumber"));
    number->setCaption(QStringLiteral("Page %1").arg(pageCounter));
    number->geometry.moveLeft(footer.label(QStringLiteral("PageOf"))->geometry.left() -
                              number->geometry.width() - 5);
}

std::unique_ptr<report::RowSource> tableRows(dataset::TableComponent& table)
{
    return std::make_unique<report::FunctionRows>(
        [&table] {
            if (!table.isOpen())
                return false;
            table.first();
            return !table.eof();
        },
        [&table] {
            table.next();
            return !table.eof();
        });
}

} // namespace costrel::reports
