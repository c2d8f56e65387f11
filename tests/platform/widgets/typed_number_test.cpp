// A typed number is counted digit by digit as typed: it fits its field whole or is refused, with the
// field's limits named.
#include "platform/dataset/record_access.h"
#include "platform/widgets/typed_number.h"

#include <gtest/gtest.h>

using namespace costrel;
using widgets::NumberFitRefusal;
using widgets::TypedIn;

namespace {

// The limits the refusal below states: 13 digits before the point, 6 after, 15 significant.
// "1234567890123.45" has 13 + 2 = 15 and fits; "1234567890123.456" has 16 and is refused.
const dataset::FieldInfo pricePer{"PRICE", dataset::FieldKind::Float, 20, 6};
// A whole number of up to 4 digits, the minus sign taking one: "9999" and "-999" fit, "10000" and
// "-1000" do not.
const dataset::FieldInfo port{"EMAILPRT", dataset::FieldKind::Integer, 4, 0};

TEST(TypedNumber, ANumberFitsWhenEveryDigitHasItsPlaceAndADoubleKeepsThemAll)
{
    const struct {
        const char* typed;
        bool fits;
    } cases[] = {
        {"1234567890123", true},
        {"12345678901234", false},
        {"-123456789012", true},
        {"-1234567890123", false},
        {"1234567890123.45", true},
        {"1234567890123.456", false},
        {"0.000001", true},
        {"0.0000001", false},
        {"1e-6", true},
        {"1e-7", false},
        {"1e12", true},
        {"1E13", false},
        {"1.5e12", true},
        {"1,234.5", true},
        {"000000000000012.5", true},
        {"12.5000000000", true},
        {"1.00000000000000000001", false},
        {"-0", true},
        {"+999999999999.999", true},
        {"999999999999.9999", false},
    };
    // An empty refusal means the number fits. Leading zeros, trailing zeros after the point, a
    // grouping comma and an exponent all pass when the digits left fit, while "1e-7" needs a
    // seventh place after the point.
    for (const auto& c : cases)
        EXPECT_EQ(NumberFitRefusal("Price per", c.typed, pricePer, TypedIn::Column).isEmpty(), c.fits)
            << c.typed;
}

TEST(TypedNumber, TheRefusalNamesTheCaptionTheNumberAsTypedAndTheLimits)
{
    // The number is quoted trimmed of the spaces it was typed with.
    EXPECT_EQ(NumberFitRefusal("Price per", " 12345678901234 ", pricePer, TypedIn::Column),
              "Price per: 12345678901234 does not fit this column, which holds numbers of up to 13 digits "
              "before the point (12 for a negative number) and 6 after it, 15 significant digits in all.");
    // With no caption the field's own name opens the refusal.
    EXPECT_EQ(NumberFitRefusal("", "10000", port, TypedIn::Box),
              "EMAILPRT: 10000 does not fit this box, which holds whole numbers of up to 4 digits (3 for "
              "a negative number).");
    EXPECT_EQ(NumberFitRefusal("SMTP port number", "-1000", port, TypedIn::Box),
              "SMTP port number: -1000 does not fit this box, which holds whole numbers of up to 4 digits "
              "(3 for a negative number).");
    EXPECT_EQ(NumberFitRefusal("SMTP port number", "-999", port, TypedIn::Box), "");
    EXPECT_EQ(NumberFitRefusal("SMTP port number", "9999", port, TypedIn::Box), "");
    // A text that is no number is refused apart, and quoted.
    EXPECT_EQ(widgets::NotAValueRefusal("SMTP port number", "25x", port),
              "SMTP port number: '25x' is not a whole number.");
}

} // namespace
