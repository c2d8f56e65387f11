#pragma once

#include "platform/report/page_model.h"

class QPainter;
class QPagedPaintDevice;

namespace costrel::report {

// Where pages are painted: the preview's screen shows the screen-only guides, paper (a printer, a
// PDF file, an e-mail's attachment) never does.
enum class PaintTarget { Paper, Screen };

// Whether an item of a page is painted on the target.
bool paintsOn(const PageItem& item, PaintTarget target);

// The pages as paper gets them: without the screen-only guides.
ReportDocument onPaper(const ReportDocument& document);

// Paints one page of the model. The painter's coordinates must be units of 1/96 inch from the
// sheet's top-left corner; fonts are sized for that, whatever the device's resolution.
void paintPage(QPainter& painter, const ReportPage& page, PaintTarget target = PaintTarget::Paper);

// Paints the whole document onto a paged device (printer, PDF writer, preview), one sheet per
// page, without margins of the device's own. False when painting could not start.
bool paintDocument(const ReportDocument& document, QPagedPaintDevice& device,
                   PaintTarget target = PaintTarget::Paper);

} // namespace costrel::report
