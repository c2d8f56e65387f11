#pragma once

#include "platform/report/page_model.h"
#include "platform/report/report.h"

#include <QString>
#include <functional>

class QWidget;

namespace costrel::report {

// Writes the pages to a PDF file. False, with the reason in error, when the file cannot be written.
bool writePdf(const ReportDocument& document, const QString& path, QString* error = nullptr);

// Prints the pages on the default printer. With no printer installed, or when printing fails, a
// box says so and the result is false.
bool printDocument(const ReportDocument& document);

// Runs the report once and prints it ("Print" of the report dialogs).
bool printReport(Report& report);

// Runs the report once and shows the preview window with its pages (modal). Returns when the
// preview is closed.
void previewReport(Report& report, QWidget* parent = nullptr);

// Shows the preview window with pages already run (modal).
void previewDocument(ReportDocument document, QWidget* parent = nullptr);

// Where previews and print jobs go. Tests install a sink that keeps the pages instead of showing a
// window or looking for a printer; nullptr restores the real ones. A print job hands over the pages
// as paper gets them.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual void preview(const ReportDocument& document) = 0;
    virtual bool print(const ReportDocument& document) = 0;
};
void installOutputSink(OutputSink* sink);

} // namespace costrel::report
