#include "reports/bid_pdf_exporter.h"

namespace costrel::reports {

BidPdfExporter BidDocumentPdfExporter(TBidReport& report,
                                      std::function<std::optional<BidDocumentRequest>()> request)
{
    return [&report, request = std::move(request)](const QString& path) {
        std::optional<BidDocumentRequest> document = request();
        if (!document)
            return PdfExport{false, true, {}};
        QString error;
        document->pdfPath = path;
        document->pdfError = &error;
        if (RunBidDocument(report, BidDocumentOutput::Pdf, *document))
            return PdfExport{true, false, {}};
        // No reason means the layout was refused, and its box has said so.
        return PdfExport{false, error.isEmpty(), error};
    };
}

} // namespace costrel::reports
