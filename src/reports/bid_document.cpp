/*
 * Produces the bid document in two layout passes: TBidReport lays it out, the report runner
 * prepares it and counts its pages, and the layout runs again with that count before the pages are
 * previewed, printed or written as PDF. Warnings about an out-of-bounds format or a clipped
 * description go to message boxes shown after the busy cursor is gone.
 */
#include "reports/bid_document.h"

#include "platform/report/report_output.h"
#include "platform/report/report_runner.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/message_box.h"

#include "reports/bid_report.h"
#include <optional>

namespace costrel::reports {

QString DescriptionLeftOutText(const QString& leftOut)
{
    // The start of what is left out names it; the rest would only make the box too long to read.
    constexpr int Shown = 120;
    // Only texts over 120 characters are cut: 200 characters give the first 120, with trailing
    // blanks trimmed, plus "..."; exactly 120 are shown whole.
    const QString named =
        leftOut.size() > Shown ? leftOut.left(Shown).trimmed() + QStringLiteral("...") : leftOut;
    return QStringLiteral("The project description is longer than its box on the page, so its end is not "
                          "printed: \"") +
           named +
           QStringLiteral("\". Make the box taller in the bid printout formatting screen, or shorten the "
                          "description.");
}

bool RunBidDocument(TBidReport& report, BidDocumentOutput output, const BidDocumentRequest& request)
{
    const bool preview = output == BidDocumentOutput::Preview;
    // Both passes take the same request fields and differ only in the page count handed over.
    auto layOut = [&](int pageCount) {
        return report.LayOutBidDocument(preview, request.pageFormat, request.bidId, request.lineItemMode,
                                        request.sectionCaption, request.locationCaption, request.lineList,
                                        pageCount, request.includeUnits);
    };
    // The hourglass stays up while the document is laid out and its pages counted.
    std::optional<widgets::BusyCursor> busy(std::in_place);
    if (!layOut(0)) {
        // The cursor is dropped before either message box, so the hourglass is not shown over a
        // box waiting for the user.
        busy.reset();
        widgets::showMessage(QStringLiteral("Click Reset button in bid printout formatting screen"),
                             QStringLiteral("Bid format out of bounds"), widgets::MessageIcon::Warning);
        return false;
    }
    // The page count from preparing the first layout feeds the second pass.
    const int pages = report::prepareReport(report.report());
    layOut(pages);
    busy.reset();
    if (const QString leftOut = report.DescriptionLeftOut(); !leftOut.isEmpty())
        widgets::showMessage(DescriptionLeftOutText(leftOut), QStringLiteral("Costrel Works"),
                             widgets::MessageIcon::Warning);
    switch (output) {
    case BidDocumentOutput::Preview:
        report::previewReport(report.report());
        return true;
    case BidDocumentOutput::Print:
        return report::printReport(report.report());
    case BidDocumentOutput::Pdf: {
        QString error;
        if (!report::writePdf(report::runReport(report.report()), request.pdfPath, &error)) {
            // With pdfError given, the reason goes back to the caller and no box is shown;
            // otherwise a box names the path and the reason.
            if (request.pdfError) {
                *request.pdfError = error;
                return false;
            }
            widgets::showMessage(QStringLiteral("The bid document could not be written to ") +
                                     request.pdfPath + QStringLiteral(": ") + error,
                                 QStringLiteral("Costrel Works"), widgets::MessageIcon::Error);
            return false;
        }
        return true;
    }
    }
    // Reached only for a value outside the three outputs.
    return false;
}

} // namespace costrel::reports
