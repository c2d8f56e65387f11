#include "reports/bid_report.h"

#include "bids/bid_line_list.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/update_stamp.h"
#include "platform/report/page_setup.h"
#include "platform/report/text_measure.h"
#include "reports/bid_fonts.h"
#include "reports/bid_logo.h"

#include <algorithm>

namespace costrel::reports {

namespace {

using report::Label;
using report::Shape;

constexpr std::int64_t DefaultBarColorValue = 0xFFFFCC;
const QColor Silver(192, 192, 192);
const QColor OutlineGrey(0x80, 0x80, 0x80);

double bottomOf(const report::Element& e)
{
    return e.geometry.bottom();
}

void setTop(report::Element& e, double top)
{
    e.geometry.moveTop(top);
}

void setLeft(report::Element& e, double left)
{
    e.geometry.moveLeft(left);
}

// Heights reach the layer never below 0 (a template made for a larger paper).
void setHeight(report::Element& e, double height)
{
    e.geometry.setHeight(std::max(0.0, height));
}

void setWidth(report::Element& e, double width)
{
    e.geometry.setWidth(std::max(0.0, width));
}

void setBandHeight(report::Band& band, double height)
{
    band.height = std::max(0.0, height);
}

template <class T> T& element(report::Band* band, const char* name)
{
    return dynamic_cast<T&>(*band->find(QLatin1String(name)));
}

Label& autoLabel(report::Band& band, const QString& name, double left, double top, const QString& caption,
                 bool right = false)
{
    Label& label = band.addLabel(name, QRectF(left, top, 0, 17));
    if (right)
        label.alignment = Qt::AlignRight;
    label.setAutoSize(true);
    label.setCaption(caption);
    return label;
}

} // namespace

BidPaperConstants BidPaperConstantsFor(int pageFormatCode)
{
    switch (pageFormatCode & ~1) {
    case 2:
        return {1196, 60, 362, 790, 135};
    case 4:
        return {973, 60, 172, 640, 150};
    default:
        return {920, 60, 42, 540, 135};
    }
}

int DescriptionTextWidth(const dataset::TableComponent& t)
{
    if (!t.isOpen() || t.isEmpty())
        return 0;
    // The frame's inset on both sides, as the layout places the text in it.
    const int inset = t.boolean(QStringLiteral("OUTLINE")) ? 6 : 2;
    return std::max(0, int(t.integer(QStringLiteral("BTWEI"))) - 2 * inset);
}

TBidReport::TBidReport(data::MainState& state, data::TEstimateData& data, ColumnSource columns)
    : state_(state), data_(data), columnSource_(std::move(columns))
{
    build();
}

TBidReport::~TBidReport() = default;

void TBidReport::build()
{
    report_.title = QStringLiteral("Bid report");
    buildPageHeader();
    buildProjectBands();
    buildTotalsTermsAndSignature();
    buildLineItems();
    buildPageFooter();
    connectBandEvents();
}

// The customer's block ("To:" to "Date:"), the logo and the title of pages after the signature.
void TBidReport::buildPageHeader()
{
    report::Report& r = report_;
    PageHeaderBand = &r.createBand(QStringLiteral("PageHeaderBand"), report::BandKind::PageHeader, 145);
    const char* captions[] = {"To:", "Attn:", "Address:", "Phone:", "Date:", "Date:"};
    const int tops[] = {8, 30, 52, 74, 96, 116};
    const int textTops[] = {8, 29, 52, 75, 96, 116};
    for (int i = 0; i < 6; ++i) {
        autoLabel(*PageHeaderBand, QStringLiteral("ToLine%1").arg(i + 1), 0, tops[i],
                  QLatin1String(captions[i]));
        autoLabel(*PageHeaderBand, QStringLiteral("ToLine%1Text").arg(i + 1), 64, textTops[i], QString());
    }
    PageHeaderBand->addPicture(QStringLiteral("Image1"), QRectF(568, 29, 105, 22), QImage());
    // Pages after the signature carry the current estimate's description as their title.
    Label& pageTitle = PageHeaderBand->addLabel(QStringLiteral("PageTitle"), QRectF(0, 0, 720, 20));
    pageTitle.alignment = Qt::AlignHCenter;
    pageTitle.enabled = false;
    r.pageHeader = PageHeaderBand;
}

// The detail band that runs once, and under it the project's title, lines and description.
void TBidReport::buildProjectBands()
{
    report::Report& r = report_;
    BlankBand = &r.createBand(QStringLiteral("BlankBand"), report::BandKind::Detail, 3);
    r.detail = BlankBand;

    ProjectHeaderBand = &r.createBand(QStringLiteral("ProjectHeaderBand"), report::BandKind::Child, 165);
    Shape& topShape = ProjectHeaderBand->addShape(QStringLiteral("TopShape"), Shape::Kind::Rectangle,
                                                  QRectF(0, 0, 721, 55));
    topShape.fill = Silver;
    topShape.color = Silver;
    for (auto [name, top] : {std::pair{"TopLine", 0}, std::pair{"MiddleLine", 51}}) {
        Shape& line = ProjectHeaderBand->addShape(QLatin1String(name), Shape::Kind::HorizontalLine,
                                                  QRectF(0, top, 361, 5));
        line.penWidth = 5;
        line.enabled = false;
    }
    Label& title = ProjectHeaderBand->addLabel(QStringLiteral("Title"), QRectF(0, 19, 721, 20));
    title.alignment = Qt::AlignHCenter;
    title.setFont(report::reportFont(QStringLiteral("Arial"), 12, true));
    autoLabel(*ProjectHeaderBand, QStringLiteral("BodyTextLine1Caption"), 0, 72, QStringLiteral("Project:"));
    Label& line1 =
        ProjectHeaderBand->addLabel(QStringLiteral("BodyTextLine1"), QRectF(56, 72, 449, ProjectLineHeight));
    line1.wordWrap = true;
    Label& heading = ProjectHeaderBand->addLabel(QStringLiteral("BidNumberHeading"), QRectF(538, 72, 80, 17),
                                                 QStringLiteral("Bid Number:"));
    heading.alignment = Qt::AlignRight;
    heading.setAutoSize(true);
    Label& number = ProjectHeaderBand->addLabel(QStringLiteral("BidNumberText"), QRectF(649, 72, 71, 17));
    number.alignment = Qt::AlignRight;
    number.setAutoSize(true);
    ProjectHeaderBand->addLabel(QStringLiteral("BodyTextLine2"), QRectF(56, 104, 657, 17));
    ProjectHeaderBand->addLabel(QStringLiteral("BodyTextLine2a"), QRectF(56, 136, 657, 17));
    BlankBand->child = ProjectHeaderBand;

    DataBand = &r.createBand(QStringLiteral("DataBand"), report::BandKind::Child, 304);
    DataBand->addShape(QStringLiteral("ProjectOutline"), Shape::Kind::Rectangle, QRectF(0, 0, 718, 281));
    report::TextBlock& description =
        DataBand->addTextBlock(QStringLiteral("BodyTextLine3"), QRectF(8, 8, 697, 265));
    description.font = report::reportFont(QStringLiteral("Arial"), 8, true);
    ProjectHeaderBand->child = DataBand;
}

// The totals, the terms of sale and the signature lines, chained under the description.
void TBidReport::buildTotalsTermsAndSignature()
{
    report::Report& r = report_;
    TotalsBand = &r.createBand(QStringLiteral("TotalsBand"), report::BandKind::Child, 80);
    for (int i = 0; i < 3; ++i) {
        const int top = 8 + 24 * i;
        Label& header = TotalsBand->addLabel(QStringLiteral("BodyTextLine%1Header").arg(i + 4),
                                             QRectF(472, top, 128, 17));
        header.alignment = Qt::AlignRight;
        header.setAutoSize(true);
        Label& value =
            TotalsBand->addLabel(QStringLiteral("BodyTextLine%1").arg(i + 4), QRectF(633, top, 87, 17));
        value.alignment = Qt::AlignRight;
        value.setAutoSize(true);
    }
    TotalsBand->addLabel(QStringLiteral("TermsPre"), QRectF(0, 0, 23, 17)).enabled = false;
    DataBand->child = TotalsBand;

    TermsBand = &r.createBand(QStringLiteral("TermsBand"), report::BandKind::Child, 184);
    autoLabel(*TermsBand, QStringLiteral("TermsCaption"), 0, 8, QStringLiteral("Terms:"));
    Shape& termsShape =
        TermsBand->addShape(QStringLiteral("TermsShape"), Shape::Kind::Rectangle, QRectF(10, 42, 701, 125));
    termsShape.dashed = true;
    termsShape.color = OutlineGrey;
    termsShape.screenOnly = true; // the preview's frame of the terms area
    report::TextBlock& terms =
        TermsBand->addTextBlock(QStringLiteral("BodyTextLine7"), QRectF(0, 32, 721, 145));
    terms.font = report::reportFont(QStringLiteral("Arial"), 8);
    TotalsBand->child = TermsBand;

    SignatureBand = &r.createBand(QStringLiteral("SignatureBand"), report::BandKind::Child, 48);
    SignatureBand->alignToBottom = true;
    for (auto [name, top] : {std::pair{"SigLine1", 8}, std::pair{"SigLine2", 24}}) {
        Label& sig = SignatureBand->addLabel(QLatin1String(name), QRectF(608, top, 100, 17));
        sig.alignment = Qt::AlignRight;
        sig.setAutoSize(true);
    }
    TermsBand->child = SignatureBand;
}

// The addendum: one band of seven columns per line item.
void TBidReport::buildLineItems()
{
    report::Report& r = report_;
    LineItemsBand = &r.createBand(QStringLiteral("LineItemsBand"), report::BandKind::Strings, 32);
    const int lefts[] = {16, 136, 256, 360, 464, 547, 641};
    for (int i = 0; i < 7; ++i) {
        Label& item =
            LineItemsBand->addLabel(QStringLiteral("LineItem%1").arg(i + 1), QRectF(lefts[i], 10, 79, 17));
        item.alignment = i == 0 ? Qt::AlignLeft : Qt::AlignRight;
        item.wordWrap = i == 0;
    }
    r.subDetails.push_back({nullptr, LineItemsBand, &lines_, nullptr});
}

// The colour bar, the line and the page numbers.
void TBidReport::buildPageFooter()
{
    report::Report& r = report_;
    PageFooterBand = &r.createBand(QStringLiteral("PageFooterBand"), report::BandKind::PageFooter, 40);
    Shape& bottomShape = PageFooterBand->addShape(QStringLiteral("BottomShape"), Shape::Kind::Rectangle,
                                                  QRectF(0, 5, 721, 33));
    bottomShape.fill = Silver;
    bottomShape.color = Silver;
    Shape& bottomLine = PageFooterBand->addShape(QStringLiteral("BottomLine"), Shape::Kind::HorizontalLine,
                                                 QRectF(0, 2, 361, 9));
    bottomLine.penWidth = 5;
    autoLabel(*PageFooterBand, QStringLiteral("PageNumber"), 8, 12, QStringLiteral("Page "));
    autoLabel(*PageFooterBand, QStringLiteral("PageOf"), 56, 12, QStringLiteral("PageOf"));
    r.pageFooter = PageFooterBand;
}

void TBidReport::connectBandEvents()
{
    report::Report& r = report_;
    r.onBeforePrint = [this](report::PrintContext&) { QuickRepBeforePrint(); };
    r.onEndPage = [this](report::PrintContext&) { QuickRepEndPage(); };
    PageHeaderBand->beforePrint = [this](report::Band& b, report::PrintContext&) {
        return PageHeaderBandBeforePrint(b);
    };
    ProjectHeaderBand->beforePrint = [this](report::Band&, report::PrintContext&) {
        return ProjectHeaderBandBeforePrint();
    };
    DataBand->beforePrint = [this](report::Band&, report::PrintContext&) { return DataBandBeforePrint(); };
    TotalsBand->beforePrint = [this](report::Band&, report::PrintContext&) {
        return TotalsBandBeforePrint();
    };
    TermsBand->beforePrint = [this](report::Band&, report::PrintContext&) { return TermsBandBeforePrint(); };
    SignatureBand->beforePrint = [this](report::Band&, report::PrintContext&) {
        return SignatureBandBeforePrint();
    };
    SignatureBand->afterPrint = [this](report::Band&, report::PrintContext&) { AfterSignature = true; };
    LineItemsBand->beforePrint = [this](report::Band& b, report::PrintContext&) {
        return LineItemsBandBeforePrint(b);
    };
    PageFooterBand->beforePrint = [this](report::Band&, report::PrintContext&) {
        return PageFooterBandBeforePrint();
    };
}

void TBidReport::applyFonts()
{
    const dataset::TableComponent& t = data_.BidFormatTable;
    auto apply = [&](report::Band* band, const char* name, const char* slot) {
        BidFont font{report::reportFont(), Qt::black};
        TSpecifyFonts::LoadBidFont(t, QLatin1String(slot), font);
        report::Element* e = band->find(QLatin1String(name));
        if (auto* label = dynamic_cast<Label*>(e)) {
            label->setFont(font.font);
            label->color = font.color;
        } else if (auto* block = dynamic_cast<report::TextBlock*>(e)) {
            block->font = font.font;
            block->color = font.color;
        }
    };
    apply(ProjectHeaderBand, "Title", "F6");
    for (int i = 1; i <= 6; ++i) {
        apply(PageHeaderBand, QStringLiteral("ToLine%1").arg(i).toLatin1().constData(), "F1");
        apply(PageHeaderBand, QStringLiteral("ToLine%1Text").arg(i).toLatin1().constData(), "F2");
    }
    apply(PageHeaderBand, "PageTitle", "F6");
    for (const char* name : {"BidNumberHeading", "BodyTextLine1Caption"})
        apply(ProjectHeaderBand, name, "F1");
    for (const char* name : {"BidNumberText", "BodyTextLine1", "BodyTextLine2", "BodyTextLine2a"})
        apply(ProjectHeaderBand, name, "F2");
    apply(TotalsBand, "TermsPre", "F1");
    apply(TermsBand, "TermsCaption", "F1");
    for (const char* name : {"BodyTextLine4Header", "BodyTextLine5Header", "BodyTextLine6Header"})
        apply(TotalsBand, name, "F1");
    for (const char* name : {"BodyTextLine4", "BodyTextLine5", "BodyTextLine6"})
        apply(TotalsBand, name, "F2");
    apply(DataBand, "BodyTextLine3", "F3");
    apply(TermsBand, "BodyTextLine7", "F4");
    apply(SignatureBand, "SigLine1", "F5");
    apply(SignatureBand, "SigLine2", "F5");
}

bool TBidReport::LayOutBidDocument(bool preview, int pageFormat, std::int64_t bidId, int lineItemMode,
                                   const QString& sectionCaption, const QString& locationCaption,
                                   const QStringList& lineList, int pageCount, bool includeUnits)
{
    takeRecords(bidId);
    PreviewFlag = preview;
    LineItemMode = lineItemMode;
    SectionCaption = sectionCaption;
    LocationCaption = locationCaption;
    LineList = lineList;
    IncludeUnits = includeUnits;
    lines_.setLines(lineList);
    element<Label>(PageFooterBand, "PageOf").setCaption(QStringLiteral("of  ") + QString::number(pageCount));

    // Captions the bands fill are emptied first, so that right-aligned labels are placed the same
    // way at every layout.
    clearPrintedCaptions();
    applyFonts();

    const int alignment = templateNumber("SIGTOP");
    readTemplateFlags();
    auto& description = element<report::TextBlock>(DataBand, "BodyTextLine3");
    description.alignment = alignment == 0   ? Qt::AlignLeft
                            : alignment == 1 ? Qt::AlignHCenter
                                             : Qt::AlignRight;

    const int code = pageFormat & ~1;
    if (code <= 4)
        report::applyPageFormatCode(code, report_.setup);
    report_.setup.orientation = report::Orientation::Portrait;
    fitWidthsToPaper();
    showTemplateFlags();
    setBandHeight(*LineItemsBand, lineItemMode == 0 ? 0 : LineItemsHeight);

    const BidPaperConstants paper = BidPaperConstantsFor(code <= 4 ? code : 0);
    setBandHeight(*TotalsBand, PutTotalsInDesc ? 17 : 80);

    // The logo is decoded in memory once per layout; nothing is written to the working folder.
    dataset::TableComponent& t = data_.BidFormatTable;
    const bool hasTemplate = t.isOpen() && !t.isEmpty();
    logo_ = Flags.USELOGO && hasTemplate
                ? LogoPicture(t.bytes(QStringLiteral("IMAGE")), Flags.SCALE, Flags.COLOR)
                : QImage();

    const bool fits = fitLoop(paper, templateNumber("BTWEI"));
    placeColumns(lineItemMode);

    clearPrintedCaptions();
    return fits;
}

// A number of the bid template; 0 without one.
int TBidReport::templateNumber(const char* field) const
{
    const dataset::TableComponent& t = data_.BidFormatTable;
    return t.isOpen() && !t.isEmpty() ? int(t.integer(QLatin1String(field))) : 0;
}

// The template's choices; a template without a bar colour gets the default one stored.
void TBidReport::readTemplateFlags()
{
    dataset::TableComponent& t = data_.BidFormatTable;
    const bool hasTemplate = t.isOpen() && !t.isEmpty();
    auto flag = [&](const char* field) { return hasTemplate && t.boolean(QLatin1String(field)); };
    Flags.SINGLE = flag("SINGLE");
    Flags.USELOGO = flag("USELOGO");
    Flags.OUTLINE = flag("OUTLINE");
    Flags.ROUNDUP = flag("ROUNDUP");
    Flags.INCTOPL = flag("INCTOPL");
    Flags.INCBOTL = flag("INCBOTL");
    Flags.BOLDPROJ = flag("BOLDPROJ");
    Flags.NEW = flag("NEW");
    Flags.SCALE = templateNumber("SCALE");
    Flags.COLOR = flag("COLOR");
    std::int64_t barValue = hasTemplate ? t.integer(QStringLiteral("BIDFID")) : DefaultBarColorValue;
    if (barValue == 0) {
        barValue = DefaultBarColorValue;
        t.edit();
        t.setInteger(QStringLiteral("BIDFID"), barValue);
        t.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state_.NoDaylightSaving));
        t.post();
        t.refresh();
    }
    Flags.barColor = ColorFromStoredValue(barValue);
}

// Lines, shapes and right-aligned labels follow the paper's printable width.
void TBidReport::fitWidthsToPaper()
{
    const double printable = report_.setup.printableSize().width();
    for (auto [band, name] :
         {std::pair{PageFooterBand, "BottomLine"}, std::pair{ProjectHeaderBand, "TopLine"},
          std::pair{ProjectHeaderBand, "TopShape"}, std::pair{ProjectHeaderBand, "MiddleLine"},
          std::pair{PageFooterBand, "BottomShape"}})
        setWidth(element<report::Element>(band, name), printable);
    setWidth(element<Label>(ProjectHeaderBand, "Title"), printable - 5);
    element<Label>(PageHeaderBand, "PageTitle").geometry.setWidth(printable);
    // Labels that end at the band's right edge follow the paper's printable width.
    auto endAtRight = [&](report::Band* band, const char* name) {
        report::Element& e = element<report::Element>(band, name);
        e.geometry.moveRight(printable);
    };
    endAtRight(ProjectHeaderBand, "BidNumberText");
    // The last addendum column keeps its left (641 on Letter) whatever width the mode gives it.
    element<Label>(LineItemsBand, "LineItem7").geometry.moveLeft(printable - 79);
    for (const char* name : {"BodyTextLine4", "BodyTextLine5", "BodyTextLine6"})
        endAtRight(TotalsBand, name);
}

// Shows, hides and colours the bands' parts as the template's choices say.
void TBidReport::showTemplateFlags()
{
    auto& description = element<report::TextBlock>(DataBand, "BodyTextLine3");
    auto& terms = element<report::TextBlock>(TermsBand, "BodyTextLine7");
    SignatureBand->alignToBottom = Flags.SINGLE;
    description.stretch = !Flags.SINGLE;
    terms.stretch = !Flags.SINGLE;
    if (!Flags.SINGLE)
        PreviewFlag = false;

    element<Shape>(ProjectHeaderBand, "TopLine").enabled = Flags.INCTOPL;
    element<Shape>(ProjectHeaderBand, "MiddleLine").enabled = Flags.INCTOPL;
    element<Shape>(PageFooterBand, "BottomLine").enabled = Flags.INCBOTL;
    auto& bottomShape = element<Shape>(PageFooterBand, "BottomShape");
    auto& topShape = element<Shape>(ProjectHeaderBand, "TopShape");
    bottomShape.enabled = Flags.NEW;
    topShape.enabled = Flags.BOLDPROJ;
    for (Shape* shape : {&topShape, &bottomShape}) {
        shape->fill = Flags.barColor;
        shape->color = Flags.barColor;
    }

    element<Label>(ProjectHeaderBand, "Title").enabled = Flags.USELOGO;
    element<Label>(SignatureBand, "SigLine1").enabled = Flags.USELOGO;
    element<Label>(SignatureBand, "SigLine2").enabled = Flags.USELOGO;

    auto& outline = element<Shape>(DataBand, "ProjectOutline");
    outline.dashed = !Flags.OUTLINE;
    outline.color = Flags.OUTLINE ? QColor(Qt::black) : OutlineGrey;
    // Without "Outline project description" the frame is the preview's guide only.
    outline.screenOnly = !Flags.OUTLINE;
}

void TBidReport::takeRecords(std::int64_t bidId)
{
    const dataset::TableComponent& bids = data_.BidTable;
    const bool current = bids.isOpen() && !bids.isEmpty() && bids.integer(QStringLiteral("BIDID")) == bidId;
    if (current)
        bid_.takeCurrent(bids);
    else
        bid_.takeFromFile(data_.CostrelDatabase.folder(), QStringLiteral("bid.dbf"), "BIDID", bidId);
    const std::int64_t customerId = bid_.integer(QStringLiteral("CID"));
    const dataset::TableComponent& customers = data_.CompanyTable;
    if (customers.isOpen() && !customers.isEmpty() && customers.integer(QStringLiteral("CID")) == customerId)
        customer_.takeCurrent(customers);
    else
        customer_.takeFromFile(data_.CostrelDatabase.folder(), QStringLiteral("company.dbf"), "CID",
                               customerId);
}

void TBidReport::clearPrintedCaptions()
{
    for (const char* name : {"BodyTextLine4Header", "BodyTextLine5Header", "BodyTextLine6Header",
                             "BodyTextLine4", "BodyTextLine5", "BodyTextLine6"})
        element<Label>(TotalsBand, name).setCaption(QString());
    element<Label>(SignatureBand, "SigLine1").setCaption(QString());
    element<Label>(SignatureBand, "SigLine2").setCaption(QString());
}

// The bid template's places of the customer block, logo, title, terms and signature.
TBidReport::TemplatePlaces TBidReport::templatePlaces()
{
    auto number = [this](const char* field) { return templateNumber(field); };
    TemplatePlaces places;
    places.CNTOP = number("CNTOP");
    places.CNLEFT = number("CNLEFT");
    places.LOGOTOP = number("LOGOTOP");
    places.LOGOLEFT = number("LOGOLEFT");
    places.BTTOP = number("BTTOP");
    places.BTLEFT = number("BTLEFT");
    places.BTHEI = number("BTHEI");
    places.TRTOP = number("TRTOP");
    places.TRLEFT = number("TRLEFT");
    places.TRHEI = number("TRHEI");
    places.TRWEI = number("TRWEI");
    places.SIGLEFT = number("SIGLEFT");
    // The prefix lines are the bid's own ("Desc, line 2" and "Desc, line 3" on the Bid document
    // tab): they start as the template's copy and the user edits them per bid.
    places.prefix1 = bid_.text(QStringLiteral("TEXT1")).trimmed();
    places.prefix2 = bid_.text(QStringLiteral("TEXT2")).trimmed();
    return places;
}

bool TBidReport::fitLoop(const BidPaperConstants& paper, int descriptionWidth)
{
    const TemplatePlaces places = templatePlaces();
    int shrink = 0;
    Passes = 0;
    for (;;) {
        ++Passes;
        // The description frame is placed from the caption's left, which this pass sets below;
        // it is placed again once the caption stands.
        const double captionWidth = placeCustomerBlockAndLogo(places);
        placeTitleAndProjectLines(paper, places, captionWidth);
        placeTermsAndSignature(paper, places, shrink);
        placeDescription(paper, places, shrink, descriptionWidth);

        if (!Flags.SINGLE)
            return true;
        const double total = PageHeaderBand->height + ProjectHeaderBand->height + BlankBand->height +
                             DataBand->height + TotalsBand->height + TermsBand->height +
                             SignatureBand->height;
        if (total <= paper.pageBodyLimit)
            return true;
        shrink = int(total - paper.pageBodyLimit) / 2 + 1;
        if (Passes > 2)
            return false;
    }
}

// The "To" lines and their texts, and the logo; gives the width of the widest caption.
double TBidReport::placeCustomerBlockAndLogo(const TemplatePlaces& places)
{
    auto& caption = element<Label>(ProjectHeaderBand, "BodyTextLine1Caption");
    auto& image = element<report::Picture>(PageHeaderBand, "Image1");
    Label* to[6];
    Label* toText[6];
    for (int i = 0; i < 6; ++i) {
        to[i] = &element<Label>(PageHeaderBand, QStringLiteral("ToLine%1").arg(i + 1).toLatin1().constData());
        toText[i] =
            &element<Label>(PageHeaderBand, QStringLiteral("ToLine%1Text").arg(i + 1).toLatin1().constData());
    }
    setTop(*to[0], places.CNTOP);
    setLeft(*to[0], places.CNLEFT);
    for (int i = 1; i < 6; ++i) {
        setTop(*to[i], bottomOf(*to[i - 1]) + 5);
        setLeft(*to[i], to[0]->geometry.left());
    }
    double captionWidth = caption.geometry.width();
    for (Label* l : to)
        captionWidth = std::max(captionWidth, l->geometry.width());
    for (int i = 0; i < 6; ++i) {
        toTops_[i] = to[i]->geometry.top();
        setTop(*toText[i], to[i]->geometry.top());
        setLeft(*toText[i], to[i]->geometry.left() + captionWidth + 12);
    }

    image.enabled = !logo_.isNull();
    if (!logo_.isNull()) {
        image.image = logo_;
        image.geometry = QRectF(places.LOGOLEFT, places.LOGOTOP, logo_.width(), logo_.height());
    } else {
        image.image = QImage();
        image.geometry = QRectF(places.LOGOLEFT, places.LOGOTOP, 0, 0);
    }
    headerHeight_ = std::max(bottomOf(*to[5]), Flags.USELOGO ? bottomOf(image) : 0.0);
    setBandHeight(*PageHeaderBand, headerHeight_);
    return captionWidth;
}

// The title bar, the project lines and the bid number.
void TBidReport::placeTitleAndProjectLines(const BidPaperConstants& paper, const TemplatePlaces& places,
                                           double captionWidth)
{
    auto& caption = element<Label>(ProjectHeaderBand, "BodyTextLine1Caption");
    auto& line1 = element<Label>(ProjectHeaderBand, "BodyTextLine1");
    auto& heading = element<Label>(ProjectHeaderBand, "BidNumberHeading");
    auto& number1 = element<Label>(ProjectHeaderBand, "BidNumberText");
    auto& line2 = element<Label>(ProjectHeaderBand, "BodyTextLine2");
    auto& line2a = element<Label>(ProjectHeaderBand, "BodyTextLine2a");
    auto& title = element<Label>(ProjectHeaderBand, "Title");
    auto& topShape = element<Shape>(ProjectHeaderBand, "TopShape");
    auto& topLine = element<Shape>(ProjectHeaderBand, "TopLine");
    auto& middleLine = element<Shape>(ProjectHeaderBand, "MiddleLine");
    const double t0 = std::max(0, places.BTTOP - paper.titleOffset);
    if (topLine.enabled || topShape.enabled) {
        setTop(topShape, t0);
        setTop(topLine, t0);
        setTop(title, t0 + 19);
        setTop(middleLine, t0 + 50);
        setTop(caption, t0 + 72);
    } else {
        setTop(title, t0);
        setTop(caption, bottomOf(title) + 15);
    }
    setLeft(caption, places.BTLEFT);
    setLeft(line1, caption.geometry.left() + captionWidth + 12);

    setTop(line1, caption.geometry.top());
    setTop(heading, caption.geometry.top());
    setWidth(line1, heading.geometry.left() + caption.geometry.left() - caption.geometry.width());
    setTop(number1, heading.geometry.top());
    fillProjectLine();

    QString p1 = places.prefix1, p2 = places.prefix2;
    if (p1.isEmpty() && !p2.isEmpty())
        std::swap(p1, p2);
    setTop(line2, bottomOf(line1) + 5);
    setLeft(line2, line1.geometry.left());
    setWidth(line2, line1.geometry.width());
    line2.setCaption(p1);
    line2.enabled = !p1.isEmpty();
    line2a.setCaption(p2);
    line2a.enabled = !p2.isEmpty();
    setTop(line2a, bottomOf(line2) + 5);
    setLeft(line2a, line1.geometry.left());
    setWidth(line2a, line1.geometry.width());
    if (p1.isEmpty())
        setBandHeight(*ProjectHeaderBand, line2.geometry.top());
    else if (p2.isEmpty())
        setBandHeight(*ProjectHeaderBand, bottomOf(line2));
    else
        setBandHeight(*ProjectHeaderBand, bottomOf(line2a));
}

// The height the other bands of a one-page bid leave the description's band on the page.
double TBidReport::roomForDescription(const BidPaperConstants& paper) const
{
    return paper.pageBodyLimit - (PageHeaderBand->height + ProjectHeaderBand->height + BlankBand->height +
                                  TotalsBand->height + TermsBand->height + SignatureBand->height);
}

// The project description, framed when outlined or previewed, of the template's height less
// `shrink` on a one-page bid. A template made for shorter paper leaves the box less than a line
// here (on Legal paper the default template's height comes out below zero): the box then takes
// the room the page leaves it, so the description is on the page.
void TBidReport::placeDescription(const BidPaperConstants& paper, const TemplatePlaces& places, int shrink,
                                  int descriptionWidth)
{
    const bool framed = Flags.OUTLINE || PreviewFlag;
    const double inset = Flags.OUTLINE ? 6 : 2;
    auto& outline = element<Shape>(DataBand, "ProjectOutline");
    auto& description = element<report::TextBlock>(DataBand, "BodyTextLine3");
    auto& caption = element<Label>(ProjectHeaderBand, "BodyTextLine1Caption");
    double height = places.BTHEI - shrink - paper.descriptionOffset;
    if (Flags.SINGLE) {
        const double line =
            report::lineHeight(report::resolvedFont(description.font)) + (framed ? 2 * inset : 0);
        if (height < line)
            height = std::max(line, roomForDescription(paper) - 11);
    }
    if (framed) {
        setTop(outline, 10);
        if (Flags.SINGLE)
            setHeight(outline, height);
        setLeft(outline, caption.geometry.left());
        setWidth(outline, descriptionWidth);
        description.geometry = QRectF(outline.geometry.left() + inset, outline.geometry.top() + inset,
                                      std::max(0.0, outline.geometry.width() - 2 * inset),
                                      std::max(0.0, outline.geometry.height() - 2 * inset));
        setBandHeight(*DataBand, outline.geometry.height() + 11);
    } else {
        setTop(description, 10);
        setLeft(description, caption.geometry.left());
        setWidth(description, descriptionWidth);
        if (Flags.SINGLE)
            setHeight(description, height);
        setBandHeight(*DataBand, description.geometry.height() + 11);
    }
}

// The terms and the signature lines.
void TBidReport::placeTermsAndSignature(const BidPaperConstants& paper, const TemplatePlaces& places,
                                        int shrink)
{
    auto& termsCaption = element<Label>(TermsBand, "TermsCaption");
    auto& terms = element<report::TextBlock>(TermsBand, "BodyTextLine7");
    auto& termsShape = element<Shape>(TermsBand, "TermsShape");
    auto& sig1 = element<Label>(SignatureBand, "SigLine1");
    auto& sig2 = element<Label>(SignatureBand, "SigLine2");
    // Like the title and the signature, the terms never start above their band (a template
    // made for a shorter paper).
    const double t1 = Flags.SINGLE ? std::max(0, places.TRTOP - paper.termsOffset) : 10;
    setTop(termsCaption, t1);
    setLeft(termsCaption, places.TRLEFT);
    setTop(terms, bottomOf(termsCaption) + 5);
    setLeft(terms, termsCaption.geometry.left());
    setWidth(terms, places.TRWEI);
    if (Flags.SINGLE)
        setHeight(terms, places.TRHEI - shrink);
    termsShape.geometry = terms.geometry;
    setBandHeight(*TermsBand, bottomOf(terms));
    if (PreviewFlag)
        terms.geometry.adjust(2, 2, -2, -2);
    if (terms.geometry.width() < 0 || terms.geometry.height() < 0)
        terms.geometry = terms.geometry.normalized();

    setTop(sig2, bottomOf(sig1) + 5);
    const double sigLeft = std::max(0, places.SIGLEFT - paper.signatureOffset);
    setLeft(sig1, sigLeft);
    setLeft(sig2, sigLeft);
    setBandHeight(*SignatureBand, bottomOf(sig2));
    if (SignatureBand->height < sig1.geometry.height() + sig2.geometry.height() + 5) {
        setTop(sig1, 0);
        setTop(sig2, bottomOf(sig1) + 5);
        setBandHeight(*SignatureBand, bottomOf(sig2) + 5);
    }
}

void TBidReport::placeColumns(int mode)
{
    Label* items[7];
    for (int i = 0; i < 7; ++i)
        items[i] =
            &element<Label>(LineItemsBand, QStringLiteral("LineItem%1").arg(i + 1).toLatin1().constData());
    auto placeLeftOf = [&](int i) {
        setLeft(*items[i], items[i + 1]->geometry.left() - items[i]->geometry.width() - 5);
    };
    if (mode == 1) {
        const EstimateGridColumns columns = columnSource_ ? columnSource_() : EstimateGridColumns{};
        if (columns.titled(EstimateGridColumns::TotalWeight)) {
            if (IncludeUnits) {
                WeightHeading = QStringLiteral("T. Weight");
                setWidth(*items[4], columns.width(EstimateGridColumns::TotalWeight) + 10);
            } else {
                WeightHeading.clear();
                setWidth(*items[4], 0);
            }
        }
        setWidth(*items[5], columns.titled(EstimateGridColumns::PricePer)
                                ? columns.width(EstimateGridColumns::PricePer) + 50
                                : 0);
        setWidth(*items[6], columns.width(EstimateGridColumns::Total) + 10);
        setWidth(*items[3], 95);
        setWidth(*items[2], columns.width(EstimateGridColumns::Quantity) + 10);
        setWidth(*items[1], columns.width(EstimateGridColumns::Type) + 10);
        placeLeftOf(5);
        if (items[4]->geometry.width() < 1)
            setLeft(*items[4], items[5]->geometry.left());
        else
            placeLeftOf(4);
        if (items[3]->geometry.width() < 1)
            setLeft(*items[3], items[4]->geometry.left());
        else
            placeLeftOf(3);
        placeLeftOf(2);
        placeLeftOf(1);
        setWidth(*items[0], items[1]->geometry.left() - 5 - items[0]->geometry.left());
    } else if (mode == 2 || mode == 3) {
        for (int i = 1; i < 7; ++i)
            setWidth(*items[i], 95);
        for (int i = 5; i >= 1; --i)
            placeLeftOf(i);
        setWidth(*items[0], items[1]->geometry.left() - 5 - items[0]->geometry.left());
    }
    if (mode >= 1 && mode <= 3)
        fitColumnsToLines(items);
    lineItems_ = LabelRow(std::vector<Label*>(std::begin(items), std::end(items)), 5);
}

void TBidReport::fitColumnsToLines(Label* items[7])
{
    BidFont headingFont{report::reportFont(), Qt::black};
    BidFont lineFont{report::reportFont(), Qt::black};
    TSpecifyFonts::LoadBidFont(data_.BidFormatTable, QStringLiteral("F1"), headingFont);
    TSpecifyFonts::LoadBidFont(data_.BidFormatTable, QStringLiteral("F2"), lineFont);
    double widest[7] = {};
    double longestWord = 0; // of the descriptions, its first DescriptionWordChars characters
    auto note = [&](int column, const QFont& font, const QString& text) {
        if (!text.isEmpty())
            widest[column] = std::max(widest[column], report::textWidth(font, text));
    };
    const QString headings[] = {QStringLiteral("Type"),         QStringLiteral("Qty"),
                                QStringLiteral("Length/Hours"), WeightHeading,
                                QStringLiteral("Price per"),    QStringLiteral("Subtotal")};
    const QString summaryHeadings[] = {
        {}, {}, {}, QStringLiteral("Labor"), QStringLiteral("Materials"), QStringLiteral("Subtotal")};
    for (int i = 1; i < 7; ++i)
        note(i, headingFont.font, LineItemMode == 1 ? headings[i - 1] : summaryHeadings[i - 1]);
    for (const QString& line : LineList) {
        const QString first = bids::TabField(line, 1);
        if (first == QLatin1String("desc") || first == QLatin1String("eject"))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        for (const QString& word : fields.value(0).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            longestWord =
                std::max(longestWord, report::textWidth(lineFont.font, word.left(DescriptionWordChars)));
        for (int i = 1; i < 7 && i < fields.size(); ++i)
            if (IncludeUnits || LineItemMode != 1 || (i != 1 && i != 3)) // type and length print with units
                note(i, lineFont.font, fields.at(i));
    }
    const double right = report_.bandWidth();
    constexpr double padding = 4;
    constexpr double gap = 5;
    const double designWidths[7] = {items[0]->geometry.width(), items[1]->geometry.width(),
                                    items[2]->geometry.width(), items[3]->geometry.width(),
                                    items[4]->geometry.width(), items[5]->geometry.width(),
                                    items[6]->geometry.width()};
    const double lastLeft = items[6]->geometry.left();
    // compact: each column as wide as its widest text and no wider, a column with nothing to print
    // none at all; otherwise at least the width the layout gave it.
    auto place = [&](bool compact) {
        setLeft(*items[6], lastLeft);
        setWidth(*items[6], compact ? widest[6] + padding : std::max(designWidths[6], widest[6] + padding));
        // The last column keeps its left unless its longest figure would pass the right edge.
        if (items[6]->geometry.right() > right || compact)
            items[6]->geometry.moveRight(right);
        for (int i = 5; i >= 1; --i) {
            if (compact)
                setWidth(*items[i], widest[i] > 0 && designWidths[i] >= 1 ? widest[i] + padding : 0);
            else if (designWidths[i] >= 1)
                setWidth(*items[i], std::max(designWidths[i], widest[i] + padding));
            const bool hidden = items[i]->geometry.width() < 1;
            setLeft(*items[i],
                    items[i + 1]->geometry.left() - items[i]->geometry.width() - (hidden ? 0 : gap));
        }
        setWidth(*items[0], std::max(0.0, items[1]->geometry.left() - gap - items[0]->geometry.left()));
    };
    place(false);
    // A description column too narrow for whole words takes the room the other columns leave
    // beyond their own figures.
    if (items[0]->geometry.width() < longestWord + padding)
        place(true);
}

} // namespace costrel::reports
