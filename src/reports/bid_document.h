#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace costrel::reports {

class TBidReport;

// Where a bid document goes.
enum class BidDocumentOutput { Preview, Print, Pdf };

// One request for the bid document: the bid and its addendum as the Bid document tab gives them.
struct BidDocumentRequest {
    int pageFormat = 0; // COUNT1 of the options
    std::int64_t bidId = 0;
    int lineItemMode = 0;
    QString sectionCaption, locationCaption;
    QStringList lineList;
    bool includeUnits = false;
    QString pdfPath; // for BidDocumentOutput::Pdf
    // When set, a PDF that cannot be written gives its reason here instead of a box.
    QString* pdfError = nullptr;
};

// Lays the document out with page count 0, prepares it to count its pages, lays it out again with
// that count and previews, prints or writes it. A single-page template that does not fit shows
// "Click Reset button in bid printout formatting screen" ("Bid format out of bounds") and nothing
// is output. False when nothing was output (also when the PDF could not be written: a box says why).
// A description longer than its box on a single-page template is output all the same, and a box
// names what it leaves out (DescriptionLeftOutText).
bool RunBidDocument(TBidReport& report, BidDocumentOutput output, const BidDocumentRequest& request);

// The message that names the end of a project description its box leaves out.
QString DescriptionLeftOutText(const QString& leftOut);

} // namespace costrel::reports
