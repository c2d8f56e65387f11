#pragma once

#include "platform/report/page_setup.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

namespace costrel::report {

// What a run of a report leaves behind: per page a display list in units of 1/96 inch measured
// from the sheet's top-left corner. Preview, printer and PDF paint this list; none of them runs
// the report's events again.

// One line of text, already broken and measured; painting never wraps it again.
struct TextItem {
    QRectF rect;
    QString text;
    QFont font;
    QColor color = Qt::black;
    int alignment = Qt::AlignLeft | Qt::AlignTop;
};

enum class ShapeKind { Rectangle, HorizontalLine, VerticalLine };

struct ShapeItem {
    ShapeKind kind = ShapeKind::Rectangle;
    QRectF rect;
    double penWidth = 1;
    bool dashed = false;
    QColor color = Qt::black;
    QColor fill;             // invalid: not filled
    bool screenOnly = false; // painted on the preview's screen only
};

struct ImageItem {
    QRectF rect;
    QImage image;
};

using PageItem = std::variant<TextItem, ShapeItem, ImageItem>;

struct ReportPage {
    std::vector<PageItem> items;

    // The texts of the page in paint order, for checks and searches.
    QStringList texts() const;
    // The first text item whose text equals text, or nullptr.
    const TextItem* findText(const QString& text) const;
};

struct ReportDocument {
    PageSetup setup;
    QString title;
    std::vector<ReportPage> pages;

    int pageCount() const { return int(pages.size()); }
};

} // namespace costrel::report
