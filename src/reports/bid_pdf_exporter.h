#pragma once

#include "reports/bid_document.h"
#include "reports/send_email.h"

#include <optional>

namespace costrel::reports {

// The e-mail dialog's PDF from the bid document. `request` prices the current bid and builds its
// line list as for printing, and gives the document's request; nothing when the bid's other items
// failed validation (their messages are already shown).
BidPdfExporter BidDocumentPdfExporter(TBidReport& report,
                                      std::function<std::optional<BidDocumentRequest>()> request);

} // namespace costrel::reports
