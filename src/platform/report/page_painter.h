#pragma once

#include "platform/report/page_model.h"

class QPainter;
class QPagedPaintDevice;

namespace costrel::report {

// Paints one page of the model. The painter's coordinates must be units of 1/96 inch from the
// sheet's top-left corner; fonts are sized for that, whatever the device's resolution.
void paintPage(QPainter& painter, const ReportPage& page);

// Paints the whole document onto a paged device (printer, PDF writer, preview), one sheet per
// page, without margins of the device's own. False when painting could not start.
bool paintDocument(const ReportDocument& document, QPagedPaintDevice& device);

} // namespace costrel::report
