/*
 * Checks that sync text escaping turns bytes into plain word tokens and that unescaping reverses
 * it, including the terms and company-name encoders. It also checks that AppendJsonReal and
 * AppendJsonString produce exactly what jansson's compact json_dumps produces. The escape cases
 * form a parameterised table, and each pair is checked in both directions.
 */
#include "sync/json_text.h"
#include "sync/sync_text.h"

#include <gtest/gtest.h>

#include <jansson.h>

#include <cmath>
#include <limits>

namespace costrel::sync {
namespace {

// One raw byte string and the escaped form it must produce.
struct Coding {
    QByteArray text;
    QByteArray wire;
};

class EscapeExamples : public ::testing::TestWithParam<Coding> {};

TEST_P(EscapeExamples, TravelsAsTokensAndComesBack)
{
    const Coding& c = GetParam();
    EXPECT_EQ(EscapeSyncText(c.text), c.wire);
    EXPECT_EQ(UnescapeSyncText(c.wire), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, EscapeExamples,
    ::testing::Values(Coding{"Tom's best \\ pipe & fittings", "Tom's best BkSlash pipe AmPrSnd fittings"},
                      Coding{"say \"hi\"", "say SngQuothiSngQuot"},
                      Coding{QByteArray("caf\xE9", 4), "cafSpcChr1233SpcChr2"},
                      Coding{QByteArray("\x80\xFF", 2), "SpcChr1128SpcChr2SpcChr1255SpcChr2"},
                      Coding{"line1\r\nline2", "line1EndRecrEndLineline2"}, Coding{"a\tb", "aTabSpcrb"},
                      Coding{"", ""},
                      // Characters the record text and the form body would lose, in the code form.
                      Coding{
                          "Size {1/2} [inch]",
                          "Size SpcChr1123SpcChr21/2SpcChr1125SpcChr2 SpcChr191SpcChr2inchSpcChr193SpcChr2"},
                      Coding{"50% + tax", "50SpcChr137SpcChr2 SpcChr143SpcChr2 tax"},
                      // Token words typed by a user keep their meaning as text.
                      Coding{"EndLine", "SpcChr169SpcChr2ndLine"},
                      Coding{"xAmPrSndx SpcChr1", "xSpcChr165SpcChr2mPrSndx SpcChr183SpcChr2pcChr1"}));

TEST(SyncText, ReceivedTextsThatAreNotTokensStayAsTheyAre)
{
    for (const QByteArray& text :
         {QByteArray("Tab"), QByteArray("EndLin"), QByteArray("Cable Tab"), QByteArray("SpcChr1x"),
          QByteArray("SpcChr1abcSpcChr2"), QByteArray("short")})
        EXPECT_EQ(UnescapeSyncText(text), text) << text.constData();
    // A token is a token wherever it stands, also in text never escaped.
    EXPECT_EQ(UnescapeSyncText("oneEndLinetwo"), QByteArray("one\ntwo"));
    // Only the low 8 bits of a code count.
    EXPECT_EQ(UnescapeSyncText("SpcChr1321SpcChr2"), QByteArray("A"));
}

TEST(SyncText, EveryByteSurvivesTheRoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    // The token words are added as raw text, so the escaper has to code them rather than pass them
    // through.
    all += "AmPrSndSngQuotBkSlashEndRecrEndLineTabSpcrSpcChr1SpcChr2EndLin";
    const QByteArray wire = EscapeSyncText(all);
    for (char c : wire) {
        const auto b = static_cast<unsigned char>(c);
        // Every wire byte is 7-bit and none of the listed characters that record text or a form
        // body would lose.
        EXPECT_LT(b, 128);
        EXPECT_TRUE(c != '"' && c != '\\' && c != '&' && c != '{' && c != '}' && c != '[' && c != ']' &&
                    c != '+' && c != '%');
    }
    EXPECT_EQ(UnescapeSyncText(wire), all);
}

TEST(SyncText, TermsAndCompanyName)
{
    // The CR LF pair becomes a single xnwlnex, not two markers.
    EXPECT_EQ(EncodeTermsNewlines("line1\r\nline2"), QByteArray("line1xnwlnexline2"));
    EXPECT_EQ(SpacesToX("Acme Roofing Co"), QByteArray("AcmeXRoofingXCo"));
}

// JSON_ENCODE_ANY lets json_dumps write a lone real that is not inside an object or array. The
// text is released with free and the value with json_decref.
QByteArray janssonReal(double value)
{
    json_t* real = json_real(value);
    char* text = json_dumps(real, JSON_COMPACT | JSON_ENCODE_ANY);
    QByteArray out(text);
    free(text);
    json_decref(real);
    return out;
}

TEST(JsonText, RealsAreWrittenAsJanssonWritesThem)
{
    // The values include negative zero, the smallest subnormal, and a float widened to double,
    // each compared byte for byte.
    for (double value : {12.0, 0.0, -0.0, 0.1, 1234567.0, 1e20, 1.5e-7, -2.5, 7.5, 0.075f * 1.0,
                         123456789.123, 1e300, 5e-324, 999999999.999}) {
        QByteArray ours;
        ASSERT_TRUE(AppendJsonReal(ours, value));
        EXPECT_EQ(ours, janssonReal(value)) << value;
    }
    // Infinity and NaN are refused with false and add nothing to the buffer.
    QByteArray refused;
    EXPECT_FALSE(AppendJsonReal(refused, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(AppendJsonReal(refused, std::nan("")));
    EXPECT_TRUE(refused.isEmpty());
}

TEST(JsonText, StringsAreWrittenAsJanssonWritesThem)
{
    QByteArray ascii;
    // This covers every ASCII byte from 1 to 127, control characters included, so their escapes
    // must match jansson's.
    for (int b = 1; b < 128; ++b)
        ascii.append(static_cast<char>(b));
    QByteArray ours;
    AppendJsonString(ours, ascii);
    // json_stringn takes the length explicitly, so the string is not cut at a terminator.
    json_t* string = json_stringn(ascii.constData(), static_cast<size_t>(ascii.size()));
    char* text = json_dumps(string, JSON_COMPACT | JSON_ENCODE_ANY);
    EXPECT_EQ(ours, QByteArray(text));
    free(text);
    json_decref(string);
}

} // namespace
} // namespace costrel::sync
