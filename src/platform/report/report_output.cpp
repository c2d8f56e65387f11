/*
 * Sends report documents to a printer, a PDF file or the preview, or to an installed output sink
 * that takes the place of printer and preview. printReport and previewReport first run the report
 * into a document; printDocument and previewDocument then check the sink before touching any
 * device. The sink is one process-wide pointer that installOutputSink replaces.
 */
#include "platform/report/report_output.h"

#include "platform/os/file_replace.h"
#include "platform/report/page_painter.h"
#include "platform/report/preview_window.h"
#include "platform/report/report_runner.h"
#include "platform/widgets/message_box.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace costrel::report {
namespace {

OutputSink*& sink()
{
    // Not owned: the sink must outlive its installation, and installOutputSink(nullptr) restores
    // real devices.
    static OutputSink* current = nullptr;
    return current;
}

void showPrintError(const QString& text)
{
    widgets::showMessage(text, QStringLiteral("Print error"), widgets::MessageIcon::Error);
}

} // namespace

void installOutputSink(OutputSink* newSink)
{
    sink() = newSink;
}

bool writePdf(const ReportDocument& document, const QString& path, QString* error)
{
    // Made in memory and put in place whole: a disk that fills part way leaves no cut document to be
    // mailed or kept, and its reason is told. QPdfWriter itself reports no failed write.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // paintDocument scales its 1/96-inch units by 1200/96 = 12.5 for this resolution.
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Costrel Works"));
        writer.setTitle(document.title);
        // The paper target leaves screen-only guides out of the file.
        if (!paintDocument(document, writer)) {
            if (error)
                *error = QStringLiteral("The PDF file could not be written.");
            return false;
        }
    }
    QString reason;
    if (!os::ReplaceFileContents(path, bytes, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    return true;
}

bool printDocument(const ReportDocument& document)
{
    // The sink gets the paper version with guides already removed, whereas previewDocument passes
    // it the document with guides.
    if (sink())
        return sink()->print(onPaper(document));
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Both a default printer and at least one available printer are required before a QPrinter is
    // made.
    if (info.isNull() || QPrinterInfo::availablePrinters().isEmpty()) {
        showPrintError(QStringLiteral("No printer is installed. Install a printer, or preview the report and "
                                      "save it as PDF."));
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(document.title);
    if (!printer.isValid() || !paintDocument(document, printer)) {
        showPrintError(QStringLiteral("The report could not be printed on \"%1\".").arg(info.printerName()));
        return false;
    }
    return true;
}

bool printReport(Report& report)
{
    return printDocument(runReport(report));
}

void previewReport(Report& report, QWidget* parent)
{
    previewDocument(runReport(report), parent);
}

void previewDocument(ReportDocument document, QWidget* parent)
{
    if (sink()) {
        sink()->preview(document);
        return;
    }
    PreviewWindow window(std::move(document), parent);
    // exec blocks until the window closes; the window lives only in this call.
    window.exec();
}

} // namespace costrel::report
