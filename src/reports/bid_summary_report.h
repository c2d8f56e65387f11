#pragma once

#include "bids/bid_number.h"
#include "bids/bid_summary_rows.h"
#include "bids/bid_totals.h"
#include "platform/money/cents.h"
#include "platform/report/report.h"
#include "reports/label_row.h"

#include <QDate>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace costrel::data {
class TEstimateData;
}

namespace costrel::reports {

// The bid summary: the bid's estimates with their costs, the costs by section and by location,
// the labor cost per hourly rate, the general and freight items and the totals block. Its bands
// feed a BidTotalsCollector as they print and its summary stores the bid's totals and taxes, so a
// preparation without output leaves the bid priced exactly as a preview does.
class TBidSummaryReport {
public:
    // The titles of the estimate grid's section and location columns (empty: not in use).
    using CaptionSource = std::function<std::pair<QString, QString>()>;

    TBidSummaryReport(data::TEstimateData& data, CaptionSource captions);
    ~TBidSummaryReport();

    // Sets up one run; called right before every prepare, preview or print.
    void PrepareReport(int otherItemCount, int pageFormat, bids::RecordId bidId, const QString& myCompany,
                       const QString& customerName, const QString& bidDesc, int pageCount);

    report::Report& report() { return report_; }

    // What the run prices with: the bid's markup fractions, the country of the tax modes and the
    // order of the other items (the Bid contents tab's "Sort by").
    bids::MarkupFractions Markup;
    int Country = 1;
    int OtherOrder = 0;

    bool CountingPass = false;
    int PageCounter = 0;

    // The last run's totals and tax list.
    const bids::BidTotals& totals() const { return totals_; }
    const std::vector<bids::TaxEntry>& taxList() const { return collector_.taxList(); }
    const bids::BidSummaryRows& rows() const { return rows_; }

private:
    void build();
    void buildSumBlock(bool sections);
    // A right-aligned label against the band's right edge, which follows the paper.
    report::Label& atRight(report::Band& band, const char* name, double top, const QFont& font,
                           const QString& caption = {});
    void buildOtherBands();
    void buildSummaryBand();
    void buildPageFooter();

    void QuickRepBeforePrint();
    void fitOtherQuantityColumn();
    void TitleBandBeforePrint(report::Band& band);
    bool EstimatesBandBeforePrint(report::Band& band);
    bool SumHeaderBeforePrint(report::Band& band, bool sections);
    bool SumRowBeforePrint(report::Band& band, bool sections);
    bool SumFooterBeforePrint(report::Band& band, bool sections);
    bool HoursBandBeforePrint(report::Band& band);
    bool OtherHeaderBandBeforePrint();
    bool OtherBandBeforePrint(report::Band& band);
    void SummaryBandBeforePrint(report::Band& band);
    void compactSummary(report::Band& band);
    // Lays out a block of the totals in three columns (labels named stem + 1 to 3) from top; returns
    // the top of what follows.
    double placeColumns(report::Band& band, std::initializer_list<const char*> stems, double top);
    void PageFooterBandBeforePrint(report::Band& band);
    void placeFooterTexts(report::Band& footer);

    data::TEstimateData& data_;
    CaptionSource captions_;
    report::Report report_;

    bids::RecordId bidId_ = 0;
    int otherItemCount_ = 0;
    QString sectionCaption_, locationCaption_;
    bids::BidNumber bidNumber_ = 0;
    QDate bidDate_;

    bids::BidSummaryRows rows_;
    bids::BidTotalsCollector collector_;
    bids::BidTotals totals_;
    struct BlockSums { // in whole cents: each row adds the figures it prints
        money::Cents labor = 0, material = 0, total = 0, taxable = 0;
    } block_;

    std::vector<report::Label*> atRightEdge_;
    // The rows of figures that grow to fit their text, by band.
    std::vector<std::pair<report::Band*, LabelRow>> figureRows_;
    void addFigureRow(report::Band& band, std::initializer_list<const char*> names);
    LabelRow& figureRow(report::Band& band);
    std::vector<std::unique_ptr<report::CountedRows>> sources_;
    report::CountedRows* estimateRows_ = nullptr;
    report::CountedRows* sectionRows_ = nullptr;
    report::CountedRows* locationRows_ = nullptr;
    report::CountedRows* rateRows_ = nullptr;
    report::CountedRows* otherRows_ = nullptr;
};

} // namespace costrel::reports
