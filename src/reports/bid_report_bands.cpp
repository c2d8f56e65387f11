// What the bands of the bid document print, filled just before each band prints.
#include "bids/bid_line_list.h"
#include "bids/bid_number.h"
#include "data/estimate_data.h"
#include "platform/money/cents.h"
#include "platform/report/number_text.h"
#include "platform/report/text_measure.h"
#include "reports/bid_fonts.h"
#include "reports/bid_report.h"

#include "bids/item_description_lines.h"

namespace costrel::reports {

namespace {

using report::Label;

// Every band event looks its labels up by name through this helper; the result is dereferenced as
// is, so the name must be one the band holds.
Label& label(report::Band* band, const QString& name)
{
    return *band->label(name);
}

// The tax codes of the materials taxes that are not shown: the bid document folds them into the
// subtotal.
bool isHiddenMaterialsTax(std::int64_t code)
{
    // Only these two codes fold into the subtotal; a slot with any other code counts among the
    // printed taxes.
    return code == 3 || code == 50;
}

} // namespace

// Resets the printing state at the start of each print run. The group name starts as the second
// tab field of the first line, so pages printed after the signature are titled with the first
// group until a "desc" line replaces it.
void TBidReport::QuickRepBeforePrint()
{
    GroupName = LineList.isEmpty() ? QString() : bids::TabField(LineList.first(), 2);
    DataFontSet = false;
    PageCounter = 1;
    AfterSignature = false;
    LineCounter = 0;
}

// PageCounter feeds the footer's "Page n" text, so it must grow here, after each page ends and
// before the next footer prints.
void TBidReport::QuickRepEndPage()
{
    ++PageCounter;
    PreviewFlag = false; // the preview frames show on the first page only
}

// Fills the "To" block from either the customer's primary or alternate set of contact, phone and
// address fields, chosen by USEALT. The address takes one line when either address field is empty,
// or two lines when both are filled. The Phone and Date lines move up or down to match. The band's
// height then follows any wrapping and the page title.
bool TBidReport::PageHeaderBandBeforePrint(report::Band& band)
{
    auto field = [&](const char* name) { return customer_.text(QLatin1String(name)); };

    const bool alternate = customer_.boolean(QStringLiteral("USEALT"));
    const QString contact = field(alternate ? "CONTACT2" : "CONTACT1");
    const QString phone = field(alternate ? "PHONE2" : "PHONE1");
    const QString a1 = field(alternate ? "ADDR3" : "ADDR1").trimmed();
    const QString a2 = field(alternate ? "ADDR4" : "ADDR2").trimmed();
    const QString city = field(alternate ? "CITY2" : "CITY").trimmed();
    const QString stateName = field(alternate ? "STATE2" : "STATE").trimmed();
    const QString postal = field(alternate ? "POSTAL2" : "POSTAL").trimmed();
    const QString country = field(alternate ? "COUNTRY2" : "COUNTRY").trimmed();
    label(&band, QStringLiteral("ToLine1Text")).setCaption(field("NAME"));
    label(&band, QStringLiteral("ToLine2Text")).setCaption(contact);
    // With only ADDR1 filled, the city line starts with it. In every other case it starts with the
    // second address field: that is the second address line when both are filled, or the only one
    // when the first is empty.
    const QString placeStart = (!a1.isEmpty() && a2.isEmpty()) ? a1 : a2;
    const QString place =
        (placeStart + u' ' + city + u' ' + stateName + u' ' + postal + u' ' + country).trimmed();
    const QString date = report::shortDateText(DocumentDate);

    auto setLine = [&](int n, const QString& caption, const QString& text) {
        label(&band, QStringLiteral("ToLine%1").arg(n)).setCaption(caption);
        label(&band, QStringLiteral("ToLine%1Text").arg(n)).setCaption(text);
    };
    if (a1.isEmpty() || a2.isEmpty()) {
        setLine(3, QStringLiteral("Address:"), place);
        setLine(4, QStringLiteral("Phone:"), phone);
        setLine(5, QStringLiteral("Date:"), date);
        setLine(6, QString(), QString());
    } else {
        setLine(3, QStringLiteral("Address:"), a1);
        setLine(4, QString(), place);
        setLine(5, QStringLiteral("Phone:"), phone);
        setLine(6, QStringLiteral("Date:"), date);
    }
    // The wrapping measures the captions, so it must run after every "To" line has its text for
    // this page.
    const double grown = wrapLongCustomerLines(band);

    Label& pageTitle = label(&band, QStringLiteral("PageTitle"));
    // The group title shows only on pages printed after the signature, and only when a group name
    // exists. It sits 8 below the header and any wrapped growth, and the band ends 8 below it.
    // Example: header 140, grown 14 puts the title top at 162.
    pageTitle.enabled = AfterSignature && !GroupName.isEmpty();
    if (pageTitle.enabled) {
        pageTitle.setCaption(GroupName);
        pageTitle.geometry.moveTop(headerHeight_ + grown + 8);
        band.height = pageTitle.geometry.bottom() + 8;
    } else {
        band.height = headerHeight_ + grown;
    }
    return true;
}

// Each call starts again from the template tops in toTops_ plus the shift gathered so far, so a
// line wrapped on one page does not carry its size to the next. Example: with a line height of 14,
// a line that wraps to 3 lines moves every line below it down by 28 and returns 28.
double TBidReport::wrapLongCustomerLines(report::Band& band)
{
    // A line too long for the page (a street and a town of many words) wraps at its blanks inside the
    // right margin; the lines under it move down, and the header grows by as much.
    const double right = report_.bandWidth();
    double shift = 0;
    for (int i = 0; i < 6; ++i) {
        Label& caption = label(&band, QStringLiteral("ToLine%1").arg(i + 1));
        Label& text = label(&band, QStringLiteral("ToLine%1Text").arg(i + 1));
        caption.geometry.moveTop(toTops_[i] + shift);
        text.geometry.moveTop(toTops_[i] + shift);
        // Wrapping and fixed sizes from an earlier page are undone first. The width compared below
        // is read after autosize is switched on, so the test relies on it following the current
        // caption.
        text.wordWrap = false;
        text.setAutoSize(true);
        const double room = right - text.geometry.left();
        // A text that fits, or one starting at or past the right edge, keeps its single unwrapped
        // line and adds no shift.
        if (room <= 0 || text.geometry.width() <= room)
            continue;
        const double lineHeight = report::lineHeight(text.font());
        // At least one line is counted, so an empty wrap result never makes the shift negative.
        const auto lines = std::max<qsizetype>(1, report::wrapText(text.font(), text.caption(), room).size());
        text.setAutoSize(false);
        text.wordWrap = true;
        text.geometry.setWidth(room);
        text.geometry.setHeight(double(lines) * lineHeight);
        shift += double(lines - 1) * lineHeight;
    }
    return shift;
}

bool TBidReport::ProjectHeaderBandBeforePrint()
{
    fillProjectLine();
    return true;
}

// The title, the bid number and the project line. A bid name longer than its room wraps at its
// blanks below itself, never under the bid number's heading; the layout places the prefix lines
// under the last line of it.
void TBidReport::fillProjectLine()
{
    // Example: bid number left at 500 and a heading 60 wide put the heading at 412. A bid name
    // starting at 20 then has at most 412 - 8 - 20 = 384 of width.
    auto text = [&](const char* name) { return bid_.text(QLatin1String(name)); };

    Label& title = label(ProjectHeaderBand, QStringLiteral("Title"));
    title.setCaption(text("TITLE").trimmed());

    Label& number = label(ProjectHeaderBand, QStringLiteral("BidNumberText"));
    number.setCaption(bids::FormatBidNumber(bid_.number(QStringLiteral("BIDNO"))));
    Label& heading = label(ProjectHeaderBand, QStringLiteral("BidNumberHeading"));
    heading.setCaption(text("TEXT3").trimmed());
    heading.geometry.moveLeft(number.geometry.left() - heading.geometry.width() - 28);

    Label& line1 = label(ProjectHeaderBand, QStringLiteral("BodyTextLine1"));
    line1.setCaption(text("DESC"));
    const double room = heading.geometry.left() - 8 - line1.geometry.left();
    // Only narrows the bid name's box, never widens it, and a negative room becomes zero width.
    if (line1.geometry.width() > room)
        line1.geometry.setWidth(std::max(0.0, room));
    const auto lines = std::max<qsizetype>(
        1, report::wrapText(line1.font(), line1.caption(), line1.geometry.width()).size());
    // The first line keeps ProjectLineHeight and each further line adds one font line height.
    // Example: 3 lines at 14 give 17 + 28 = 45.
    line1.geometry.setHeight(ProjectLineHeight + double(lines - 1) * report::lineHeight(line1.font()));
    report_.title = line1.caption() + QStringLiteral(" formal bid");
}

bool TBidReport::DataBandBeforePrint()
{
    // The description text is set anew for each bid, with one tab interval and no fixed stops.
    auto* description = dynamic_cast<report::TextBlock*>(DataBand->find(QStringLiteral("BodyTextLine3")));
    description->text = bid_.text(QStringLiteral("PDESC"));
    // The tab stops of the memo on the Bid document tab, so padded item columns line up alike.
    description->tabStops.clear();
    description->tabInterval = bids::ProjectDescriptionTabStop;
    // The outline frame prints when the template asks for it. In preview it also prints, but on
    // the first page only, because QuickRepEndPage clears PreviewFlag.
    DataBand->find(QStringLiteral("ProjectOutline"))->enabled = Flags.OUTLINE || PreviewFlag;
    return true;
}

// Empty unless the template is single-page and the description block is found. The description is
// laid out at the box width, and the number of lines that fit is the floor of box height over line
// height. The 0.001 keeps an exact multiple from losing a line to rounding. Example: a height of
// 140 with 14-point lines keeps 10 lines, and lines from the eleventh on are joined with single
// blanks, with blank ones dropped.
QString TBidReport::DescriptionLeftOut() const
{
    const auto* description =
        dynamic_cast<const report::TextBlock*>(DataBand->find(QStringLiteral("BodyTextLine3")));
    if (!Flags.SINGLE || !description)
        return {};
    // Laid out as the page prints a block of fixed height: the lines that fit its box, no more.
    const QFont font = report::resolvedFont(description->font);
    const double height = report::lineHeight(font);
    const std::vector<report::LaidOutLine> lines =
        report::layOutText(font, bid_.text(QStringLiteral("PDESC")), description->geometry.width(), {},
                           bids::ProjectDescriptionTabStop);
    const size_t fit = size_t(std::max(0.0, std::floor(description->geometry.height() / height + 0.001)));
    QStringList left;
    for (size_t i = fit; i < lines.size(); ++i) {
        QString line;
        for (const report::LinePiece& piece : lines[i])
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + piece.text.trimmed();
        if (!line.trimmed().isEmpty())
            left << line.trimmed();
    }
    return left.join(QLatin1Char(' '));
}

bool TBidReport::TotalsBandBeforePrint()
{
    Label* headers[3];
    Label* values[3];
    for (int i = 0; i < 3; ++i) {
        headers[i] = &label(TotalsBand, QStringLiteral("BodyTextLine%1Header").arg(i + 4));
        values[i] = &label(TotalsBand, QStringLiteral("BodyTextLine%1").arg(i + 4));
    }
    // With the totals put into the description, this band only blanks its three captions.
    if (PutTotalsInDesc) {
        for (Label* header : headers)
            header->setCaption(QString());
        return true;
    }
    auto number = [&](const QString& name) { return bid_.number(name); };
    auto code = [&](int slot) { return bid_.integer(QStringLiteral("TAXCODE%1").arg(slot)); };

    // Sums of the stored figures in cents; the texts round to cents (or to whole units) half away
    // from zero.
    money::Cents subtotalCents = money::ToCents(number(QStringLiteral("GTOTAL")));
    const double tax[3] = {number(QStringLiteral("TAX1")), number(QStringLiteral("TAX2")),
                           number(QStringLiteral("TAX3"))};
    // Only the first slot with a hidden code folds. Example: codes {1, 3, 50} fold TAX2 into the
    // subtotal, while TAX1 and TAX3 go to the taxes.
    int folded = -1;
    for (int slot = 0; slot < 3 && folded < 0; ++slot)
        if (isHiddenMaterialsTax(code(slot + 1)))
            folded = slot;
    money::Cents taxesCents = 0;
    for (int slot = 0; slot < 3; ++slot)
        money::AddTo(slot == folded ? subtotalCents : taxesCents, money::ToCents(tax[slot]));
    const double subtotal = money::FromCents(subtotalCents), taxes = money::FromCents(taxesCents);
    // The grand total is the sum of the two figures printed above it, whole units included.
    const int decimals = Flags.ROUNDUP ? 0 : 2;
    const double grandTotal =
        money::FromCents(money::AddCents(money::ToCents(money::RoundDecimals(subtotal, decimals)),
                                         money::ToCents(money::RoundDecimals(taxes, decimals))));
    const double amounts[3] = {subtotal, taxes, grandTotal};
    // Starting from the band width, this keeps the leftmost left edge of the three figures after
    // their texts are set.
    double valuesLeft = report_.bandWidth();
    for (int i = 0; i < 3; ++i) {
        values[i]->setCaption(report::moneyText(amounts[i], decimals));
        valuesLeft = std::min(valuesLeft, values[i]->geometry.left());
    }
    // The captions end a gap before the widest figure, so twelve digits never run into them.
    for (int i = 0; i < 3; ++i) {
        headers[i]->setCaption(bid_.text(QStringLiteral("TEXT%1").arg(i + 4)).trimmed());
        // Example: figures starting at 640 put the captions' right edge at 600. Figures starting
        // at 560 pull it to 548.
        headers[i]->geometry.moveRight(std::min(TotalsCaptionRight, valuesLeft - TotalsCaptionGap));
    }
    return true;
}

bool TBidReport::TermsBandBeforePrint()
{
    // The terms frame prints only while PreviewFlag is set, so only on the first page of a
    // preview.
    TermsBand->find(QStringLiteral("TermsShape"))->enabled = PreviewFlag;
    label(TermsBand, QStringLiteral("TermsCaption")).setCaption(bid_.text(QStringLiteral("TEXT7")).trimmed());
    auto* terms = dynamic_cast<report::TextBlock*>(TermsBand->find(QStringLiteral("BodyTextLine7")));
    terms->text = bid_.text(QStringLiteral("TERMS"));
    return true;
}

bool TBidReport::SignatureBandBeforePrint()
{
    Label& sig1 = label(SignatureBand, QStringLiteral("SigLine1"));
    Label& sig2 = label(SignatureBand, QStringLiteral("SigLine2"));
    sig1.setCaption(bid_.text(QStringLiteral("SIG1")).trimmed());
    sig2.setCaption(bid_.text(QStringLiteral("SIG2")).trimmed());
    // Aligns the second signature line's right edge with the first's. Example: sig1 at left 300
    // and 200 wide with sig2 150 wide put sig2 at 350.
    sig2.geometry.moveLeft(sig1.geometry.left() + sig1.geometry.width() - sig2.geometry.width());
    return true;
}

bool TBidReport::PageFooterBandBeforePrint()
{
    Label& number = label(PageFooterBand, QStringLiteral("PageNumber"));
    number.setCaption(QStringLiteral("Page ") + QString::number(PageCounter));
    Label& of = label(PageFooterBand, QStringLiteral("PageOf"));
    // "of" follows 5 after the page number's right edge, whatever the number's width.
    of.geometry.moveLeft(number.geometry.left() + number.geometry.width() + 5);
    return true;
}

void TBidReport::setLineItemFonts(const char* slot)
{
    // Black report font is the default, kept for whatever the template's slot does not override.
    BidFont font{report::reportFont(), Qt::black};
    TSpecifyFonts::LoadBidFont(data_.BidFormatTable, QLatin1String(slot), font);
    for (int i = 1; i <= 7; ++i) {
        Label& item = label(LineItemsBand, QStringLiteral("LineItem%1").arg(i));
        item.setFont(font.font);
        item.color = font.color;
    }
}

// Prints one line of the addendum from the current tab-separated line. It returns false when the
// mode is 0 or the list is empty. LineCounter grows before the empty-list check and for every line
// kind, headings included.
bool TBidReport::LineItemsBandBeforePrint(report::Band& band)
{
    if (LineItemMode == 0)
        return false;
    ++LineCounter;
    if (LineList.isEmpty())
        return false;
    const QString line = lines_.current();
    const QString f1 = bids::TabField(line, 1);
    Label* items[7];
    for (int i = 0; i < 7; ++i)
        items[i] = &label(&band, QStringLiteral("LineItem%1").arg(i + 1));
    // Each line's figures get the room they need; the columns return to their places first.
    lineItems_.restore();
    auto set = [&](std::initializer_list<QString> texts) {
        int i = 0;
        for (const QString& text : texts)
            items[i++]->setCaption(text);
    };
    // A column laid out without width prints nothing; a long item wraps at word boundaries and the
    // line grows to hold it.
    auto fitted = [&] {
        // Example: a first column 2 lines tall at 14 per line grows by 14, and the band becomes 24
        // + 14 = 38.
        for (int i = 1; i < 7; ++i)
            if (items[i]->geometry.width() < 1)
                items[i]->setCaption(QString());
        const qsizetype lines = std::max<qsizetype>(
            1, report::wrapText(items[0]->font(), items[0]->caption(), items[0]->geometry.width()).size());
        const double extra = double(lines - 1) * report::lineHeight(items[0]->font());
        items[0]->geometry.setHeight(items[0]->geometry.height() + extra);
        band.height = LineItemsHeight + extra;
        lineItems_.fit(items[0]->geometry.left());
        return true;
    };
    auto field = [&](int n) { return bids::TabField(line, n); };

    // In item mode a "desc" line starts a group on a new page and names the pages after the
    // signature. Clearing DataFontSet makes the next data line load the F2 fonts again.
    if (f1 == QLatin1String("desc") && LineItemMode == 1) {
        band.forceNewPage = true;
        GroupName = field(2);
        set({GroupName, {}, {}, {}, {}, {}, {}});
        DataFontSet = false;
        return fitted();
    }
    // A heading line uses the F1 fonts; the next data line switches back to F2.
    if (f1 == QLatin1String("eject")) {
        band.forceNewPage = false;
        if (LineItemMode == 1) {
            if (IncludeUnits)
                set({QStringLiteral("Item"), QStringLiteral("Type"), QStringLiteral("Qty"),
                     QStringLiteral("Length/Hours"), WeightHeading, QStringLiteral("Price per"),
                     QStringLiteral("Subtotal")});
            else
                set({QStringLiteral("Item"),
                     {},
                     QStringLiteral("Qty"),
                     {},
                     WeightHeading,
                     QStringLiteral("Price per"),
                     QStringLiteral("Subtotal")});
        } else {
            set({LineItemMode == 2 ? SectionCaption : LocationCaption,
                 {},
                 {},
                 {},
                 QStringLiteral("Labor"),
                 QStringLiteral("Materials"),
                 QStringLiteral("Subtotal")});
        }
        setLineItemFonts("F1");
        DataFontSet = false;
        return fitted();
    }
    // A "desc" line in section or location mode falls through to the data path and keeps the page
    // break the previous line left.
    if (f1 != QLatin1String("desc"))
        band.forceNewPage = false;
    if (LineItemMode == 1) {
        if (IncludeUnits)
            set({field(1), field(2), field(3), field(4), field(5), field(6), field(7)});
        else
            set({field(1), {}, field(3), {}, {}, field(6), field(7)});
    } else {
        QString first = field(1);
        const int count = int(LineList.size());
        // Example: with 10 lines, an empty first field reads "(blank)" except on the ninth and
        // tenth calls, which keep it empty.
        if (first.isEmpty() && LineCounter != count && LineCounter != count - 1)
            first = QStringLiteral("(blank)");
        set({first, {}, {}, {}, field(5), field(6), field(7)});
    }
    // F2 is loaded once per run of data lines, not for every line.
    if (!DataFontSet) {
        setLineItemFonts("F2");
        DataFontSet = true;
    }
    return fitted();
}

} // namespace costrel::reports
