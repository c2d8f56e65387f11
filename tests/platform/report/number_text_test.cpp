/*
 * Checks the report's text forms for numbers and dates under US English: money with sign, grouping
 * and parentheses for negatives, figures that keep their decimals, exact money products, padded
 * fields, rounding to digits, fixed and percent numbers, and dates. Table tests stream the input
 * value on failure so the failing row shows. Two rounding rules are pinned apart: moneyText and
 * fixedText round the value's shortest decimal text, while roundedDigits rounds the stored binary
 * value.
 */
#include "platform/report/number_text.h"

#include <gtest/gtest.h>

namespace costrel::report {
namespace {

class NumberTextTest : public ::testing::Test {
protected:
    // The locale set here stays after a test, so resetting it for each test keeps the Canada
    // switch in DatesHaveFourDigitYears from reaching the others.
    NumberTextTest() { setReportLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST_F(NumberTextTest, MoneyAsTheCurrencyFormatShowsIt)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Negatives go in parentheses with no minus, and -0.001 rounds to zero and prints plain. 1.005
    // and 2.675 are stored just below their halves yet round up, because the written text is
    // rounded. 999999.995f is a float whose nearest value is exactly 1000000.
    const Case cases[] = {
        {-1234.5, 2, "($1,234.50)"}, {1234.5, 0, "$1,235"},
        {-1234.5, 0, "($1,235)"},    {0, 2, "$0.00"},
        {-0.001, 2, "$0.00"},        {2.675, 2, "$2.68"}, // read as it is written, not as stored
        {0.125, 2, "$0.13"},         {1234567.891, 2, "$1,234,567.89"},
        {10, 2, "$10.00"},           {999999.995f, 2, "$1,000,000.00"},
        {12.3456, 4, "$12.3456"},    {1.005, 2, "$1.01"},
        {-1.005, 2, "($1.01)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(moneyText(c.value, c.decimals), QString::fromUtf8(c.text)) << c.value;
}

// Figures that multiply print every decimal they have; money held exactly prints every digit.
TEST_F(NumberTextTest, FiguresAndExactMoneyKeepEveryDecimal)
{
    const struct {
        double value;
        int least;
        const char* text;
    } figures[] = {
        {4.7937463125, 2, "4.7937463125"}, // 11.0625 x 0.433333 hours
        {30.625, 2, "30.625"},
        {197.5, 2, "197.50"},
        {42.375, 4, "42.3750"},
        {0.000000000001, 2, "0.000000000001"},
        {-2.5, 3, "-2.500"},
        {1234567.891234, 4, "1234567.891234"},
    };
    // figureText keeps every decimal of the shortest text and pads with zeros only up to least:
    // 197.5 at 2 gives 197.50, while 30.625 keeps three. Tiny values print without an exponent.
    for (const auto& f : figures)
        EXPECT_EQ(figureText(f.value, f.least), QString::fromUtf8(f.text)) << f.value;
    // Exact multiplies with no binary loss: 93695961.495879 x 1.25 = 117119951.86984875, all of
    // which prints at 8 decimals; at 2 it rounds to .87 and at 4 to .8698.
    const money::Exact big = money::Exact::OfFigure(93695961.495879) * money::Exact::OfFigure(1.25);
    EXPECT_EQ(moneyText(big, 8), QStringLiteral("$117,119,951.86984875"));
    EXPECT_EQ(moneyText(big, 2), QStringLiteral("$117,119,951.87"));
    EXPECT_EQ(moneyText(-big, 4), QStringLiteral("($117,119,951.8698)"));
    EXPECT_EQ(moneyText(money::Exact::OfUnits(-4, 3), 2), QStringLiteral("$0.00"));
}

TEST_F(NumberTextTest, MoneyFieldIsPaddedNeverCut)
{
    // A wider field pads on the left, and a narrower one never truncates, so the 19-character
    // amount prints whole.
    EXPECT_EQ(moneyField(5, 15), QStringLiteral("          $5.00"));
    EXPECT_EQ(moneyField(123456789012.0, 5), QStringLiteral("$123,456,789,012.00"));
}

TEST_F(NumberTextTest, RoundingIsHalfAwayFromZeroOnTheExactValue)
{
    // Digits come without a sign, as -2.5 giving 3 shows. 2.675 and 9.995f are stored just below
    // their halves and go down, while 99.5 is exact and carries into a new digit.
    EXPECT_EQ(roundedDigits(2.5, 0), QStringLiteral("3"));
    EXPECT_EQ(roundedDigits(-2.5, 0), QStringLiteral("3"));
    EXPECT_EQ(roundedDigits(2.675, 2), QStringLiteral("2.67")); // stored as 2.67499999...
    EXPECT_EQ(roundedDigits(9.995f, 2), QStringLiteral("9.99"));
    EXPECT_EQ(roundedDigits(99.5, 0), QStringLiteral("100"));
    EXPECT_EQ(roundedDigits(0.04, 1), QStringLiteral("0.0"));
}

TEST_F(NumberTextTest, FixedPercentAndBidNumbers)
{
    EXPECT_EQ(fixedText(1, 3), QStringLiteral("1.000"));
    // A negative that rounds to zero loses its sign.
    EXPECT_EQ(fixedText(-0.004, 2), QStringLiteral("0.00"));
    EXPECT_EQ(fixedText(-12.345678, 4), QStringLiteral("-12.3457"));
    EXPECT_EQ(fixedText(1234567.891, 2, 10), QStringLiteral("1234567.89")); // no grouping
    EXPECT_EQ(fixedText(10.0 / 3.0, 2, 10), QStringLiteral("3.33"));
    // A stored price is laid out from its own shortest text, not the binary value just below it.
    EXPECT_EQ(fixedText(1111.94, 4), QStringLiteral("1111.9400"));
    EXPECT_EQ(fixedText(3333333.33, 4), QStringLiteral("3333333.3300"));
    EXPECT_EQ(fixedText(14.13, 4), QStringLiteral("14.1300"));
    // A weight ending on a half at the fifth decimal, its double just below, to ten digits: the
    // figure is rounded once, as it reads, half away from zero.
    EXPECT_EQ(fixedText(123456.78915, 4, 10), QStringLiteral("123456.7892"));
    EXPECT_EQ(fixedText(234567.89015, 4, 10), QStringLiteral("234567.8902"));
    EXPECT_EQ(fixedText(-234567.89015, 4, 10), QStringLiteral("-234567.8902"));
    EXPECT_EQ(fixedText(9999999.99995, 4, 10), QStringLiteral("10000000.0000"));
    EXPECT_EQ(percentText(7.5), QStringLiteral("7.50%"));
}

TEST_F(NumberTextTest, DatesHaveFourDigitYears)
{
    // The long form zero-pads the day and the short form does not; a null date gives an empty
    // string.
    EXPECT_EQ(longDateText(QDate(2026, 3, 5)), QStringLiteral("Mar 05, 2026"));
    EXPECT_EQ(shortDateText(QDate(2026, 3, 5)), QStringLiteral("3/5/2026"));
    EXPECT_EQ(longDateText(QDate()), QString());
    setReportLocale(QLocale(QLocale::English, QLocale::Canada));
    EXPECT_TRUE(shortDateText(QDate(2026, 3, 5)).contains(QStringLiteral("2026")));
}

} // namespace
} // namespace costrel::report
