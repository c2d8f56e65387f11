#pragma once

#include "platform/report/page_model.h"
#include "platform/report/report.h"

namespace costrel::report {

// One pass over a report: runs the events and lays the bands out into pages. Two passes over the
// same data give the same pages, which is what page counts rely on.
class ReportRunner {
public:
    explicit ReportRunner(Report& report) : report_(report) {}

    ReportDocument run();

private:
    struct BandLayout;

    BandLayout layOut(const Band& band) const;
    bool printBand(Band& band); // false: disabled or suppressed
    void printBandAndChildren(Band& band);
    void placeItems(const std::vector<PageItem>& items, double top);
    void startPage();
    void endPage();
    void printSubDetail(const SubDetail& sub);

    Report& report_;
    ReportDocument document_;
    PrintContext context_;
    bool pageHasContent_ = false;
};

// Runs a report and returns the page model.
ReportDocument runReport(Report& report);

// Runs a report for its page count only ("prepare"); the pages are dropped.
int prepareReport(Report& report);

} // namespace costrel::report
