/*
 * Turns a Report into a ReportDocument of pages by walking its bands in print order: the title
 * band, then for each master row the detail and its sub-details, then the summary. startPage and
 * endPage put the page header and footer on every page. layOut turns each band into items relative
 * to its own top. printBand then picks the band's place, opening a new page when it would pass the
 * bottom limit above the footer. placeItems shifts the items onto the last page. context_ carries
 * page number, position and limits to the report's callbacks.
 */
#include "platform/report/report_runner.h"

#include "platform/report/text_measure.h"

#include <cmath>

namespace costrel::report {

// A band's items plus, when it has one, the first stretching TextBlock, whose lines are kept apart
// so printBand can spread them over pages; height is the band height grown to fit that block.
struct ReportRunner::BandLayout {
    std::vector<PageItem> items; // relative to the band's top
    double height = 0;
    // A stretching text: its lines are placed by the runner so that they can split across pages.
    const TextBlock* block = nullptr;
    // The stretching block's lines, not yet among items; printBand adds them once it knows how
    // many fit on each page.
    std::vector<LaidOutLine> lines;
    double lineHeight = 0;
    // Space between the block's bottom and the band's bottom, kept below the text after the text
    // grows.
    double bottomPad = 0;
};

namespace {

// Turns lines [from, to) into text items stacked height apart from top, each piece offset by its x
// from left and given the rest of the block's width. Only one-piece lines keep the block's
// horizontal alignment; lines split by tabs stay left-aligned, since their pieces are placed by x.
// Example: from 3, to 5, top 0, height 16 gives items at y 0 and 16.
void addLines(std::vector<PageItem>& items, const std::vector<LaidOutLine>& lines, size_t from, size_t to,
              const TextBlock& block, const QFont& font, double left, double top, double height)
{
    const double width = block.geometry.width();
    const Qt::Alignment horizontal = block.alignment & Qt::AlignHorizontal_Mask;
    for (size_t i = from; i < to; ++i) {
        const double y = top + double(i - from) * height;
        const bool aligned = horizontal != Qt::AlignLeft && lines[i].size() == 1;
        for (const LinePiece& piece : lines[i]) {
            TextItem item;
            // The width is clamped at zero, so a piece starting past the block's right edge gets
            // an empty rect rather than a negative one.
            item.rect = QRectF(left + piece.x, y, std::max(0.0, width - piece.x), height);
            item.text = piece.text;
            item.font = font;
            item.color = block.color;
            if (aligned)
                item.alignment = int(horizontal | Qt::AlignTop);
            items.emplace_back(std::move(item));
        }
    }
}

// Labels never stretch: an unwrapped label is one item filling its geometry, and a wrapped one
// shows only as many wrapped lines as its height holds, at least one.
void addLabel(std::vector<PageItem>& items, const Label& label)
{
    if (label.caption().isEmpty())
        return;
    const double height = lineHeight(label.font());
    if (!label.wordWrap) {
        TextItem item;
        item.rect = label.geometry;
        item.text = label.caption();
        item.font = label.font();
        item.color = label.color;
        item.alignment = int(label.alignment | Qt::AlignTop);
        items.emplace_back(std::move(item));
        return;
    }
    const QStringList lines = wrapText(label.font(), label.caption(), label.geometry.width());
    // The 0.001 keeps an exact multiple from losing a line to rounding: geometry height 48 at line
    // height 16 gives 3, not 2.
    const int fit = std::max(1, int(std::floor(label.geometry.height() / height + 0.001)));
    for (int i = 0; i < std::min<int>(fit, int(lines.size())); ++i) {
        TextItem item;
        item.rect =
            QRectF(label.geometry.left(), label.geometry.top() + i * height, label.geometry.width(), height);
        item.text = lines[i];
        item.font = label.font();
        item.color = label.color;
        item.alignment = int((label.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
        items.emplace_back(std::move(item));
    }
}

// Every PageItem alternative has a rect, so one generic lambda moves whichever one is held.
void offset(PageItem& item, double dx, double dy)
{
    std::visit([&](auto& i) { i.rect.translate(dx, dy); }, item);
}

} // namespace

// Disabled elements are skipped; kinds are told apart by dynamic_cast, and an element of any other
// kind adds nothing.
ReportRunner::BandLayout ReportRunner::layOut(const Band& band) const
{
    BandLayout layout;
    layout.height = band.height;
    for (const auto& element : band.elements()) {
        if (!element->enabled)
            continue;
        if (const auto* label = dynamic_cast<const Label*>(element.get())) {
            addLabel(layout.items, *label);
        } else if (const auto* block = dynamic_cast<const TextBlock*>(element.get())) {
            const QFont font = resolvedFont(block->font);
            const double height = lineHeight(font);
            auto lines =
                layOutText(font, block->text, block->geometry.width(), block->tabStops, block->tabInterval);
            // Only the first stretching block of a band is kept for splitting; a later one is
            // clipped to its height like a fixed block.
            if (block->stretch && !layout.block) {
                layout.block = block;
                layout.lines = std::move(lines);
                layout.lineHeight = height;
                layout.bottomPad = std::max(0.0, band.height - block->geometry.bottom());
                // The band grows when the text needs more than the block's geometry: block top 10,
                // height 20, 5 lines of 16 and pad 4 give content 80 and a band height of 94 when
                // the band was shorter.
                const double content = std::max(block->geometry.height(), layout.lines.size() * height);
                layout.height = std::max(band.height, block->geometry.top() + content + layout.bottomPad);
            } else {
                // A fixed block shows only the lines that fit its height; the rest are dropped,
                // and a block lower than one line shows none.
                const size_t fit =
                    size_t(std::max(0.0, std::floor(block->geometry.height() / height + 0.001)));
                addLines(layout.items, lines, 0, std::min(fit, lines.size()), *block, font,
                         block->geometry.left(), block->geometry.top(), height);
            }
        } else if (const auto* shape = dynamic_cast<const Shape*>(element.get())) {
            ShapeItem item;
            // Any kind other than Rectangle and HorizontalLine is drawn as a vertical line.
            item.kind = shape->kind == Shape::Kind::Rectangle        ? ShapeKind::Rectangle
                        : shape->kind == Shape::Kind::HorizontalLine ? ShapeKind::HorizontalLine
                                                                     : ShapeKind::VerticalLine;
            item.rect = shape->geometry;
            item.penWidth = shape->penWidth;
            item.dashed = shape->dashed;
            item.color = shape->color;
            item.fill = shape->fill;
            item.screenOnly = shape->screenOnly;
            layout.items.emplace_back(item);
        } else if (const auto* picture = dynamic_cast<const Picture*>(element.get())) {
            layout.items.emplace_back(ImageItem{picture->geometry, picture->image});
        }
    }
    return layout;
}

// Items come relative to the band's top; each copy is moved by the page margin and by top onto the
// newest page, so a page must already have been started.
void ReportRunner::placeItems(const std::vector<PageItem>& items, double top)
{
    ReportPage& page = document_.pages.back();
    for (PageItem item : items) {
        offset(item, MarginUnits, MarginUnits + top);
        page.items.push_back(std::move(item));
    }
}

// onStartPage runs before the bottom limit is set and the header printed, so the callback sees
// position 0 on the new page.
void ReportRunner::startPage()
{
    document_.pages.emplace_back();
    context_.pageNumber_ = int(document_.pages.size());
    context_.position_ = 0;
    context_.pageHeight_ = report_.setup.printableSize().height();
    pageHasContent_ = false;
    if (report_.onStartPage)
        report_.onStartPage(context_);
    const Band* footer = report_.pageFooter;
    // The limit reserves the footer's band height, matching endPage, which puts the footer at
    // pageHeight minus that height.
    context_.bottomLimit_ = context_.pageHeight_ - (footer && footer->enabled ? footer->height : 0);
    if (Band* header = report_.pageHeader; header && header->enabled) {
        // Cleared so that a request left over from the previous band is not seen by the header's
        // handlers; startPage itself never reads it.
        context_.newPageRequested_ = false;
        if (!header->beforePrint || header->beforePrint(*header, context_)) {
            const BandLayout layout = layOut(*header);
            placeItems(layout.items, context_.position_);
            context_.position_ += layout.height;
            if (header->afterPrint)
                header->afterPrint(*header, context_);
        }
    }
}

// The footer is pinned to the page bottom, whatever position was reached, and position_ is not
// advanced.
void ReportRunner::endPage()
{
    if (Band* footer = report_.pageFooter; footer && footer->enabled) {
        context_.newPageRequested_ = false;
        if (!footer->beforePrint || footer->beforePrint(*footer, context_)) {
            const BandLayout layout = layOut(*footer);
            const double top = context_.pageHeight_ - footer->height;
            placeItems(layout.items, top);
            if (footer->afterPrint)
                footer->afterPrint(*footer, context_);
        }
    }
    if (report_.onEndPage)
        report_.onEndPage(context_);
}

// Returns false only when the band is disabled or its beforePrint declines, which also stops its
// child chain. A break asked for by beforePrint or forceNewPage is taken only on a page that
// already has content, so a break at the top of a page leaves no blank page.
bool ReportRunner::printBand(Band& band)
{
    if (!band.enabled)
        return false;
    context_.newPageRequested_ = false;
    if (band.beforePrint && !band.beforePrint(band, context_))
        return false;
    if ((context_.newPageRequested_ || band.forceNewPage) && pageHasContent_) {
        endPage();
        startPage();
    }
    BandLayout layout = layOut(band);
    double top = context_.position_;
    // alignToBottom pushes the band down so its bottom meets the limit, but never up above the
    // current position.
    if (band.alignToBottom)
        top = std::max(top, context_.bottomLimit_ - layout.height);
    // A band that overflows a page still empty is printed there anyway rather than opening new
    // pages without end; 1e-6 absorbs rounding.
    if (top + layout.height > context_.bottomLimit_ + 1e-6 && pageHasContent_) {
        // Only a stretching block of more than one line can split, and room is counted from the
        // block's top within the band. Example: limit 1000, top 940, block top 10 and line height
        // 16 give room 50 and fit 3.
        const bool splittable = layout.block && layout.lines.size() > 1;
        const double blockTop = splittable ? layout.block->geometry.top() : 0;
        const double room = context_.bottomLimit_ - top - blockTop;
        const size_t fit =
            splittable ? size_t(std::max(0.0, std::floor(room / layout.lineHeight + 1e-6))) : 0;
        // Not one line fits: the whole band moves to a new page, aligned to the bottom again if it
        // asks for that.
        if (fit == 0) {
            endPage();
            startPage();
            top = band.alignToBottom ? std::max(context_.position_, context_.bottomLimit_ - layout.height)
                                     : context_.position_;
        } else {
            // The text continues on the following pages at line boundaries; the band's other
            // elements print with its first lines.
            const TextBlock& block = *layout.block;
            const QFont font = resolvedFont(block.font);
            // The band's other items go on this page with the first fit lines.
            std::vector<PageItem> first = layout.items;
            addLines(first, layout.lines, 0, fit, block, font, block.geometry.left(), blockTop,
                     layout.lineHeight);
            placeItems(first, top);
            size_t next = fit;
            while (next < layout.lines.size()) {
                endPage();
                startPage();
                const double available = context_.bottomLimit_ - context_.position_;
                // At least one line per following page even when none fits, so the loop always
                // advances.
                size_t count = size_t(std::max(1.0, std::floor(available / layout.lineHeight + 1e-6)));
                count = std::min(count, layout.lines.size() - next);
                std::vector<PageItem> part;
                addLines(part, layout.lines, next, next + count, block, font, block.geometry.left(), 0,
                         layout.lineHeight);
                placeItems(part, context_.position_);
                context_.position_ += double(count) * layout.lineHeight;
                next += count;
            }
            // The band's bottom padding follows the last line, capped at the bottom limit.
            context_.position_ = std::min(context_.position_ + layout.bottomPad, context_.bottomLimit_);
            pageHasContent_ = true;
            if (band.afterPrint)
                band.afterPrint(band, context_);
            // afterPrint runs once, on the page holding the last lines.
            return true;
        }
    }
    // The band fits as it is: a stretching block goes in whole, at its own top within the band.
    if (layout.block) {
        const TextBlock& block = *layout.block;
        addLines(layout.items, layout.lines, 0, layout.lines.size(), block, resolvedFont(block.font),
                 block.geometry.left(), block.geometry.top(), layout.lineHeight);
    }
    placeItems(layout.items, top);
    context_.position_ = top + layout.height;
    pageHasContent_ = true;
    if (band.afterPrint)
        band.afterPrint(band, context_);
    return true;
}

// Children print only when the parent printed; a suppressed child does not stop the ones after it.
void ReportRunner::printBandAndChildren(Band& band)
{
    if (printBand(band)) {
        for (Band* child = band.child; child; child = child->child)
            printBand(*child);
    }
}

// Header first, then the band once per row, then footer; with no rows the band is not printed,
// while the header and footer still are.
void ReportRunner::printSubDetail(const SubDetail& sub)
{
    if (sub.header)
        printBandAndChildren(*sub.header);
    if (sub.band && sub.rows) {
        for (bool more = sub.rows->first(); more; more = sub.rows->next())
            printBandAndChildren(*sub.band);
    }
    if (sub.footer)
        printBandAndChildren(*sub.footer);
}

// All state is reset first, so a runner can run more than once; onBeforePrint runs before the
// first page is started.
ReportDocument ReportRunner::run()
{
    document_ = ReportDocument{};
    document_.setup = report_.setup;
    document_.title = report_.title;
    context_ = PrintContext{};
    if (report_.onBeforePrint)
        report_.onBeforePrint(context_);
    startPage();
    if (report_.titleBand)
        printBandAndChildren(*report_.titleBand);
    auto masterRow = [&] {
        if (report_.detail)
            printBandAndChildren(*report_.detail);
        for (const SubDetail& sub : report_.subDetails)
            printSubDetail(sub);
    };
    // With no master rows, the detail and sub-details still print once.
    if (report_.detailRows) {
        for (bool more = report_.detailRows->first(); more; more = report_.detailRows->next())
            masterRow();
    } else if (report_.detail || !report_.subDetails.empty()) {
        masterRow();
    }
    if (report_.summary)
        printBandAndChildren(*report_.summary);
    // The last page always gets its footer before the document is handed out.
    endPage();
    return std::move(document_);
}

ReportDocument runReport(Report& report)
{
    return ReportRunner(report).run();
}

// The pages are built in full and then dropped; only their count is kept.
int prepareReport(Report& report)
{
    return runReport(report).pageCount();
}

} // namespace costrel::report
