// Hours printed beside a rate: on the estimate report and the work order every labor line's
// printed hours x its printed rate rounds to its printed amount, and "Total hours" is the sum of
// the hours printed above it. The paper is read back with pdftotext.
#include "printed_reports_fixture.h"

#include <QRegularExpression>

namespace costrel::reports::test {
namespace {

// A printed figure ("30.625", "$1,167.58", "4.7937463125") in units of 10^-12.
__int128 picos(QString text)
{
    text.remove('$').remove(',');
    const qsizetype point = text.indexOf('.');
    const QString whole = point < 0 ? text : text.left(point);
    QString decimals = point < 0 ? QString() : text.mid(point + 1);
    EXPECT_LE(decimals.size(), 12) << text.toStdString();
    decimals = decimals.leftJustified(12, '0');
    return __int128(whole.toLongLong()) * 1000000000000 + decimals.toLongLong();
}

// Hours x rate in cents, rounded half away from zero (both positive here).
long long centsOf(__int128 hours, __int128 rate)
{
    const __int128 product = hours * rate;                       // in 10^-24
    const __int128 cent = __int128(10000000000) * 1000000000000; // 10^22
    return static_cast<long long>((product + cent / 2) / cent);
}

struct LaborLine {
    QString hours, rate, amount;
};

// The labor lines of a page as pdftotext lays them out: after "Labor" come the quantity, the rate,
// the hours and the amount.
std::vector<LaborLine> laborLines(const QString& text)
{
    std::vector<LaborLine> lines;
    for (const QString& line : text.split('\n')) {
        const qsizetype at = line.indexOf(" Labor ");
        if (at < 0 || line.contains("Labor Total"))
            continue;
        const QStringList fields = line.mid(at + 7).simplified().split(' ');
        if (fields.size() != 4) {
            ADD_FAILURE() << line.toStdString();
            continue;
        }
        lines.push_back({fields[2], fields[1], fields[3]});
    }
    return lines;
}

class PrintedHoursTest : public PrintedReportsFixture {
protected:
    PrintedHoursTest() : PrintedReportsFixture([] { return defaultColumns(); }) {}
};

TEST_F(PrintedHoursTest, EveryPrintedHoursTimesRateGivesItsAmountAndTheTotalAddsUp)
{
    // Quantity, hours per unit, rate; the hours each line must print.
    const struct {
        double qty, hours, rate;
        const char* printedHours;
    } lines[] = {
        {1, 30.625, 38.125, "30.625"}, // $1,167.578125
        {1, 30.625, 45.5, "30.625"},   // $1,393.4375: 30.63 x 45.50 would be $1,393.67
        {2.5, 12.345, 38.125, "30.8625"}, {0.125, 7.3, 45.5, "0.9125"}, {3, 1.5, 40, "4.50"},
    };
    QStringList expectedHours;
    for (const auto& l : lines) {
        Item item = laborItem(Item{}, l.hours, l.rate);
        item.qty = l.qty;
        item.code = "CREW";
        item.desc = "Crew work";
        addItem(item);
        expectedHours << l.printedHours;
    }
    Item anchors;
    anchors.code = "P7";
    anchors.qty = 2;
    anchors.price = 9.99;
    anchors.desc = "Anchors";
    addItem(anchors);

    ASSERT_NO_FATAL_FAILURE(previewBoth());
    const char* names[] = {"estimate report", "work order"};
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(names[r]);
        const QString text = pdfText(output.previews[size_t(r)], QString("hours-%1").arg(r));
        const std::vector<LaborLine> printed = laborLines(text);
        ASSERT_EQ(printed.size(), std::size(lines)) << text.toStdString();
        __int128 sum = 0;
        for (size_t i = 0; i < printed.size(); ++i) {
            const LaborLine& p = printed[i];
            EXPECT_EQ(p.hours, expectedHours[qsizetype(i)]);
            EXPECT_EQ(centsOf(picos(p.hours), picos(p.rate)), picos(p.amount) / 10000000000)
                << p.hours.toStdString() << " x " << p.rate.toStdString() << " = " << p.amount.toStdString();
            sum += picos(p.hours);
        }
        const QRegularExpressionMatch total = QRegularExpression("Total hours:\\s+([0-9.]+)").match(text);
        ASSERT_TRUE(total.hasMatch()) << text.toStdString();
        EXPECT_EQ(total.captured(1), "97.525");
        EXPECT_TRUE(picos(total.captured(1)) == sum);
    }
}

// Each figure as stored, with every decimal it has: hours are the whole product QTY x HOURS and the
// rate prints as entered, so no price is fitted; a repeating length prints six decimals, more only
// where six would not give the amount.
TEST_F(PrintedHoursTest, EachLinePrintsItsFiguresWholeSoThatItMultipliesOut)
{
    auto part = [](const char* code, int type, double qty, double price) {
        Item item;
        item.code = code;
        item.desc = code; // the work order prints no code
        item.type = type;
        item.qty = qty;
        item.price = price;
        return item;
    };
    Item crew = laborItem(part("CREW", 1, 11.0625, 0), 0.433333, 42.375);
    Item conduit = part("CONDUIT", 2, 1, 4.6875); // 42 ft 7 in
    conduit.feet = 42;
    conduit.inches = 7;
    Item pipe = part("PIPE", 2, 3, 12.4); // 6 ft 1 in
    pipe.feet = 6;
    pipe.inches = 1;
    Item rail = part("RAIL", 2, 1250, 12.4); // 5 ft 1 in: 5.083333 x 1250 x 12.40 is $78,791.66
    rail.feet = 5;
    rail.inches = 1;
    Item strut = part("STRUT", 5, 3, 13.57); // 2.2 m
    strut.lenType = 1;
    strut.meters = 2.2;
    Item anchors = part("ANCHOR", 4, 2.125, 0.437512);
    const struct {
        Item item;
        QString type;
        QStringList printed; // left to right after the type
    } cases[] = {
        {crew, "Labor", {"11.0625", "42.3750", "4.7937463125", "$203.13"}},
        {conduit, "Per foot", {"1.000", "42.583333", "4.6875", "$199.61"}},
        {pipe, "Per foot", {"3.000", "6.083333", "12.4000", "$226.30"}},
        {rail, "Per foot", {"1250.000", "5.0833333", "12.4000", "$78,791.67"}},
        {strut, "Per meter", {"3.000", "2.20", "13.5700", "$89.56"}},
        {anchors, "Per item", {"2.125", "0.437512", "$0.93"}},
    };
    for (const auto& c : cases)
        addItem(c.item);

    ASSERT_NO_FATAL_FAILURE(previewBoth());
    const char* names[] = {"estimate report", "work order"};
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(names[r]);
        const report::ReportPage& page = output.previews[size_t(r)].pages[0];
        for (const auto& c : cases) {
            SCOPED_TRACE(c.item.desc.toStdString());
            const QStringList line = lineOf(page, c.item.desc);
            const qsizetype type = line.indexOf(c.type);
            ASSERT_GE(type, 0) << line.join('|').toStdString();
            EXPECT_EQ(line.mid(type + 1), c.printed);
        }
    }
}

// Hours of more digits than a double holds print whole, from the exact product QTY x HOURS, and
// "Total hours" is the exact sum of the hours printed: 5405838.360499 x 1849.688064 is
// 9999114691.328329383936, never 9999114691.32833.
TEST_F(PrintedHoursTest, HoursOfTenWholeDigitsPrintWholeAndAddUpExactly)
{
    const struct {
        double qty, hours, rate;
        const char* printedHours;
    } lines[] = {
        {5405838.360499, 1849.688064, 0.01, "9999114691.328329383936"},
        {11.0625, 0.433333, 42.375, "4.7937463125"},
        {1234.567891, 8.765432, 38.125, "10821.520897943912"},
    };
    for (const auto& l : lines) {
        Item item = laborItem(Item{}, l.hours, l.rate);
        item.qty = l.qty;
        item.code = "CREW";
        item.desc = "Crew work";
        addItem(item);
    }
    ASSERT_NO_FATAL_FAILURE(previewBoth());
    const char* names[] = {"estimate report", "work order"};
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(names[r]);
        const QString text = pdfText(output.previews[size_t(r)], QString("long-hours-%1").arg(r));
        const std::vector<LaborLine> printed = laborLines(text);
        ASSERT_EQ(printed.size(), std::size(lines)) << text.toStdString();
        __int128 sum = 0;
        for (size_t i = 0; i < printed.size(); ++i) {
            EXPECT_EQ(printed[i].hours, lines[i].printedHours);
            EXPECT_EQ(centsOf(picos(printed[i].hours), picos(printed[i].rate)),
                      picos(printed[i].amount) / 10000000000);
            sum += picos(printed[i].hours);
        }
        const QRegularExpressionMatch total = QRegularExpression("Total hours:\\s+([0-9.]+)").match(text);
        ASSERT_TRUE(total.hasMatch()) << text.toStdString();
        EXPECT_EQ(total.captured(1), "9999125517.642973640348");
        EXPECT_TRUE(picos(total.captured(1)) == sum);
    }
}

} // namespace
} // namespace costrel::reports::test
