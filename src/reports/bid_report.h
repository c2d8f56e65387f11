#pragma once

#include "platform/report/report.h"
#include "reports/estimate_columns.h"
#include "reports/label_row.h"
#include "reports/record_values.h"

#include <QDate>
#include <QImage>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data

namespace costrel::reports {

// The template flags the layout reads and the printing follows.
struct BidTemplateFlags {
    bool SINGLE = false, USELOGO = false, OUTLINE = false, ROUNDUP = false;
    bool INCTOPL = false, INCBOTL = false, BOLDPROJ = false, NEW = false;
    int SCALE = 0;
    bool COLOR = true;
    QColor barColor;
};

// Paper constants of the bid document, by page format code (portrait always).
struct BidPaperConstants {
    int pageBodyLimit = 920;
    int titleOffset = 60;
    int descriptionOffset = 42;
    int termsOffset = 540;
    int signatureOffset = 135;
};
BidPaperConstants BidPaperConstantsFor(int pageFormatCode);

// The width of the project description's text on paper with the template (the current record of
// the view), inside the frame of its preview or outline; 0 without a template.
int DescriptionTextWidth(const dataset::TableComponent& bidTemplate);

// The bid document: customer block and logo on every page, the title bar, project line and bid
// number, the project description, the totals, the terms, the signature and the addendum lines,
// laid out from the bid's template (the current record of BidFormatTable). The bid and its customer
// are taken at each layout: the current records of BidTable and CompanyTable when they are the
// ones, else read by key, so the document never prints another bid's texts.
class TBidReport {
public:
    using ColumnSource = std::function<EstimateGridColumns()>;

    TBidReport(data::MainState& state, data::TEstimateData& data, ColumnSource columns = {});
    ~TBidReport();

    // Places the elements for one pass. False only when a single-page template still does not fit
    // its page after three passes; nothing may be printed then.
    bool LayOutBidDocument(bool preview, int pageFormat, std::int64_t bidId, int lineItemMode,
                           const QString& sectionCaption, const QString& locationCaption,
                           const QStringList& lineList, int pageCount, bool includeUnits);

    report::Report& report() { return report_; }

    // What the project description's box leaves out on a single-page template (the text of the
    // lines below its last), empty when the whole description prints.
    QString DescriptionLeftOut() const;

    // What the Bid document tab gives the printing: its date and "Insert totals in project
    // description".
    QDate DocumentDate;
    bool PutTotalsInDesc = false;

    // Layout state.
    bool PreviewFlag = false;
    bool IncludeUnits = false;
    int LineItemMode = 0;
    QString SectionCaption, LocationCaption;
    QStringList LineList;
    QString WeightHeading;
    BidTemplateFlags Flags;
    int Passes = 0; // passes the last fit loop ran

    // Printing state.
    QString GroupName;
    int PageCounter = 1;
    int LineCounter = 0;
    bool DataFontSet = false;
    bool AfterSignature = false;

private:
    void build();
    void buildPageHeader();
    void buildProjectBands();
    void buildTotalsTermsAndSignature();
    void buildLineItems();
    void buildPageFooter();
    void connectBandEvents();
    // The bid template's places, named as its fields.
    struct TemplatePlaces {
        int CNTOP = 0, CNLEFT = 0, LOGOTOP = 0, LOGOLEFT = 0, BTTOP = 0, BTLEFT = 0, BTHEI = 0, TRTOP = 0,
            TRLEFT = 0, TRHEI = 0, TRWEI = 0, SIGLEFT = 0;
        QString prefix1, prefix2; // the bid's TEXT1 and TEXT2
    };
    TemplatePlaces templatePlaces();
    int templateNumber(const char* field) const;
    void readTemplateFlags();
    void fitWidthsToPaper();
    void showTemplateFlags();
    bool fitLoop(const BidPaperConstants& paper, int descriptionWidth);
    double placeCustomerBlockAndLogo(const TemplatePlaces& places);
    void placeTitleAndProjectLines(const BidPaperConstants& paper, const TemplatePlaces& places,
                                   double captionWidth);
    double roomForDescription(const BidPaperConstants& paper) const;
    void placeDescription(const BidPaperConstants& paper, const TemplatePlaces& places, int shrink,
                          int descriptionWidth);
    void placeTermsAndSignature(const BidPaperConstants& paper, const TemplatePlaces& places, int shrink);
    void placeColumns(int mode);
    // Widens the addendum's shown columns to their longest texts in the line list and places them
    // again from the right edge, 5 apart; the first column takes the rest.
    void fitColumnsToLines(report::Label* items[7]);
    void applyFonts();
    void clearPrintedCaptions();
    void takeRecords(std::int64_t bidId);

    void QuickRepBeforePrint();
    void QuickRepEndPage();
    bool PageHeaderBandBeforePrint(report::Band& band);
    double wrapLongCustomerLines(report::Band& band);
    bool ProjectHeaderBandBeforePrint();
    void fillProjectLine();
    bool DataBandBeforePrint();
    bool TotalsBandBeforePrint();
    bool TermsBandBeforePrint();
    bool SignatureBandBeforePrint();
    bool LineItemsBandBeforePrint(report::Band& band);
    bool PageFooterBandBeforePrint();
    void setLineItemFonts(const char* slot);

    data::MainState& state_;
    data::TEstimateData& data_;
    ColumnSource columnSource_;
    report::Report report_;
    report::StringRows lines_;
    QImage logo_;
    RecordValues bid_, customer_; // the bid and its customer as laid out
    double headerHeight_ = 0;     // the page header without the title of pages after the signature
    double toTops_[6] = {8, 30, 52, 74, 96, 116}; // the "To" lines' tops as the template places them
    LabelRow lineItems_;                          // the addendum's columns as placed for the mode

    static constexpr double LineItemsHeight = 24;     // an addendum line of one line of text
    static constexpr double ProjectLineHeight = 17;   // the project line, one line of the bid name
    static constexpr int DescriptionWordChars = 20;   // the longest word the addendum keeps whole
    static constexpr double TotalsCaptionRight = 600; // where the totals' captions end at most
    static constexpr double TotalsCaptionGap = 12;    // between a caption and the widest figure

    report::Band *PageHeaderBand = nullptr, *BlankBand = nullptr, *ProjectHeaderBand = nullptr,
                 *DataBand = nullptr, *TotalsBand = nullptr, *TermsBand = nullptr, *SignatureBand = nullptr,
                 *LineItemsBand = nullptr, *PageFooterBand = nullptr;
};

} // namespace costrel::reports
