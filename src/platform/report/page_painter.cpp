/*
 * Paints a report document's display list onto Qt paint devices. paintDocument sets a margin-free
 * page layout, scales the painter from 1/96-inch units to the device's resolution and hands each
 * page to paintPage, which sends each item to the text, shape or image painter. paintsOn decides
 * per item whether it belongs to the target, and onPaper applies the same test to a copy so paper
 * receivers get the guides removed beforehand.
 */
#include "platform/report/page_painter.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace costrel::report {
namespace {

void paintText(QPainter& painter, const TextItem& item)
{
    QFont font = item.font;
    // The item's point size is meant for 96 dots per inch; the painter scales units to the device.
    const int dpi = painter.device()->logicalDpiY();
    // Because paintDocument scales by dpi/96, the point size is divided by the same factor so text
    // is not enlarged twice: at 600 dpi a 10-point font is set to 1.6 points; a pixel-sized font
    // (point size -1) is left as it is.
    if (font.pointSizeF() > 0 && dpi > 0)
        font.setPointSizeF(font.pointSizeF() * 96.0 / dpi);
    painter.setFont(font);
    painter.setPen(item.color);
    // TextSingleLine keeps the already broken line from wrapping again; TextExpandTabs lets tab
    // characters advance.
    painter.drawText(item.rect, item.alignment | Qt::TextSingleLine | Qt::TextExpandTabs, item.text);
}

void paintShape(QPainter& painter, const ShapeItem& item)
{
    QPen pen(item.color);
    pen.setWidthF(item.penWidth);
    pen.setStyle(item.dashed ? Qt::DashLine : Qt::SolidLine);
    painter.setPen(pen);
    painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : Qt::NoBrush);
    const QRectF& r = item.rect;
    switch (item.kind) {
    case ShapeKind::Rectangle:
        painter.drawRect(r);
        break;
    case ShapeKind::HorizontalLine:
        // Lines run through the middle of the item's rectangle, so the rectangle may be taller or
        // wider than the pen.
        painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        break;
    case ShapeKind::VerticalLine:
        painter.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        break;
    }
}

} // namespace

bool paintsOn(const PageItem& item, PaintTarget target)
{
    const auto* shape = std::get_if<ShapeItem>(&item);
    // Only shape items can be screen-only; text and images paint on both targets.
    return target == PaintTarget::Screen || !shape || !shape->screenOnly;
}

ReportDocument onPaper(const ReportDocument& document)
{
    ReportDocument paper = document;
    for (ReportPage& page : paper.pages)
        std::erase_if(page.items, [](const PageItem& item) { return !paintsOn(item, PaintTarget::Paper); });
    return paper;
}

void paintPage(QPainter& painter, const ReportPage& page, PaintTarget target)
{
    for (const PageItem& item : page.items) {
        if (!paintsOn(item, target))
            continue;
        if (const auto* text = std::get_if<TextItem>(&item))
            paintText(painter, *text);
        else if (const auto* shape = std::get_if<ShapeItem>(&item))
            paintShape(painter, *shape);
        else if (const auto* image = std::get_if<ImageItem>(&item))
            painter.drawImage(image->rect, image->image);
    }
}

bool paintDocument(const ReportDocument& document, QPagedPaintDevice& device, PaintTarget target)
{
    QPageLayout layout = document.setup.pageLayout();
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(QMarginsF());
    device.setPageLayout(layout);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // A 1200 dpi writer gives a scale of 12.5, so the 816-unit Letter width spans 10200 device
    // pixels.
    const double scale = device.logicalDpiX() / 96.0;
    for (int i = 0; i < document.pageCount(); ++i) {
        // The first page is open once painting begins, so newPage comes only before each later
        // page.
        if (i > 0)
            device.newPage();
        // save and restore keep the scale from compounding from page to page.
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, document.pages[size_t(i)], target);
        painter.restore();
    }
    return painter.end();
}

} // namespace costrel::report
