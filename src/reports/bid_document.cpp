#include "reports/bid_document.h"

#include "platform/report/report_output.h"
#include "platform/report/report_runner.h"
#include "platform/widgets/message_box.h"
#include "reports/bid_report.h"

namespace costrel::reports {

bool RunBidDocument(TBidReport& report, BidDocumentOutput output, const BidDocumentRequest& request)
{
    const bool preview = output == BidDocumentOutput::Preview;
    auto layOut = [&](int pageCount) {
        return report.LayOutBidDocument(preview, request.pageFormat, request.bidId, request.lineItemMode,
                                        request.sectionCaption, request.locationCaption, request.lineList,
                                        pageCount, request.includeUnits);
    };
    if (!layOut(0)) {
        widgets::showMessage(QStringLiteral("Click Reset button in bid printout formatting screen"),
                             QStringLiteral("Bid format out of bounds"), widgets::MessageIcon::Warning);
        return false;
    }
    const int pages = report::prepareReport(report.report());
    layOut(pages);
    switch (output) {
    case BidDocumentOutput::Preview:
        report::previewReport(report.report());
        return true;
    case BidDocumentOutput::Print:
        return report::printReport(report.report());
    case BidDocumentOutput::Pdf: {
        QString error;
        if (!report::writePdf(report::runReport(report.report()), request.pdfPath, &error)) {
            widgets::showMessage(QStringLiteral("The bid document could not be written to ") +
                                     request.pdfPath + QStringLiteral(": ") + error,
                                 QStringLiteral("Costrel Works"), widgets::MessageIcon::Error);
            return false;
        }
        return true;
    }
    }
    return false;
}

} // namespace costrel::reports
