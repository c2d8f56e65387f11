/*
 * Tests the support code that makes failures readable: the Qt text printers, the printing of a
 * literal compared with a QString, sameList's short report, and the naming of parameterised cases.
 * Failing checks are run inside an intercepting reporter, so that their messages can be examined
 * without failing the test itself.
 */
#include "support/list_compare.h"
#include "support/test_cases.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace costrel::test {
namespace {

// Texts print as texts in every unit of a test program, with what cannot be read escaped; a long list
// shows its first texts and its count.
TEST(ReadableFailures, TextsPrintAsTexts)
{
    const struct {
        QString text;
        const char* printed;
    } cases[] = {
        {QStringLiteral("n"), "\"n\""},
        {QString(), "\"\""},
        {QStringLiteral("Tom's \"best\"\tpipe\\fit\n"), "\"Tom's \\\"best\\\"\\tpipe\\\\fit\\n\""},
        {QStringLiteral("1\x01 ½°"), "\"1\\x01 ½°\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(::testing::PrintToString(c.text), c.printed);

    EXPECT_EQ(::testing::PrintToString(QStringList{"a", "b"}), "{\"a\", \"b\"}");
    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many << QString::number(i);
    const std::string printed = ::testing::PrintToString(many);
    // A printout of the whole list would run to tens of thousands of characters.
    EXPECT_LT(printed.size(), 200u);
    EXPECT_NE(printed.find("\"19\", ... (5000 texts)}"), std::string::npos) << printed;
}

// What a check that fails reports.
std::string failureOf(const std::function<void()>& check)
{
    ::testing::TestPartResultArray results;
    {
        // Only failures on this thread are captured, and they do not count against the enclosing
        // test.
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        check();
    }
    // Zero or several failures give a text that none of the callers look for.
    return results.size() == 1 ? results.GetTestPartResult(0).message() : "no single failure";
}

// A QString compared with a plain literal, either way round, prints the literal as a text, never as
// where it lies in memory.
TEST(ReadableFailures, ALiteralComparedWithATextPrintsAsText)
{
    const QString paid = QStringLiteral("Paid");
    const struct {
        const char* name;
        std::function<void()> check;
    } cases[] = {
        {"text first", [&] { EXPECT_EQ(paid, "Unpaid"); }},
        {"literal first", [&] { EXPECT_EQ("Unpaid", paid); }},
        {"unequal", [&] { EXPECT_NE(paid, "Paid"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = failureOf(c.check);
        EXPECT_NE(message.find("\"Paid\""), std::string::npos) << message;
        // An address would show up as a hexadecimal number starting with 0x.
        EXPECT_EQ(message.find("0x"), std::string::npos) << message;
    }
}

// Two lists that differ are told by their counts and their first differences, never printed whole.
TEST(ReadableFailures, LongListsTellWhereTheyPart)
{
    // The values run from 1 to 40000, so each expected value is its index plus one.
    std::vector<int> expected(40000);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = int(i) + 1;
    EXPECT_TRUE(sameList(expected, expected));

    std::vector<int> oneChanged = expected;
    oneChanged[17] = -5;
    std::vector<int> shorter(expected.begin(), expected.end() - 2);
    std::vector<int> longer = expected;
    longer.push_back(99);
    // Removing the first item moves every later one down by one, so all 39999 compared places
    // differ, with actual 2 against expected 1 at [0].
    std::vector<int> shifted(expected.begin() + 1, expected.end());
    const struct {
        const char* name;
        const std::vector<int>& actual;
        std::vector<std::string> told;
    } cases[] = {
        {"one changed",
         oneChanged,
         {"40000 items, expected 40000", "1 of the first 40000 differ", "[17] -5, expected 18"}},
        {"two missing",
         shorter,
         {"39998 items, expected 40000", "0 of the first 39998", "[39998] missing, expected 39999",
          "[39999] missing, expected 40000"}},
        {"one more", longer, {"40001 items, expected 40000", "[40000] 99, not expected"}},
        {"shifted",
         shifted,
         {"39999 items, expected 40000", "39999 of the first 39999 differ", "[0] 2, expected 1",
          "[4] 6, expected 5"}},
    };
    for (const auto& c : cases) {
        const ::testing::AssertionResult result = sameList(c.actual, expected);
        EXPECT_FALSE(result) << c.name;
        const std::string message = result.message();
        // The message stays short even when every place differs, because at most five places are
        // listed.
        EXPECT_LT(message.size(), 600u) << c.name << ": " << message;
        for (const std::string& part : c.told)
            EXPECT_NE(message.find(part), std::string::npos)
                << c.name << ": no \"" << part << "\" in " << message;
        // sameList lists only [0] to [4] by default, so [5] appears in none of the messages.
        EXPECT_EQ(message.find("[5]"), std::string::npos)
            << c.name << ": more than the first five in " << message;
    }

    // Texts in the lists are shown as texts.
    const ::testing::AssertionResult texts = sameList(QStringList{"a", "b"}, QStringList{"a", "c"});
    // The items are printed through the QString printer, so the texts appear in quotes.
    EXPECT_NE(std::string(texts.message()).find("[1] \"b\", expected \"c\""), std::string::npos)
        << texts.message();
}

struct NamedCase {
    const char* name;
    int value;
};

// Declared in the case's own namespace, where gtest looks for a printer, so a case prints as its
// name.
void PrintTo(const NamedCase& c, std::ostream* out)
{
    printCase(c, out);
}

class NamedCases : public ::testing::TestWithParam<NamedCase> {};

// A parameterised case prints, and is named, by its name.
TEST_P(NamedCases, ArePrintedAndNamedByTheirName)
{
    EXPECT_EQ(::testing::PrintToString(GetParam()), GetParam().name);
    const std::string testName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The test name reads "ArePrintedAndNamedByTheirName/<case>". ByCaseName turns each space and
    // bracket into '_', so "Labor (2)" becomes "Labor__2_".
    EXPECT_EQ(testName.substr(testName.find('/') + 1), GetParam().value == 1 ? "Parts_list" : "Labor__2_");
}

INSTANTIATE_TEST_SUITE_P(Lists, NamedCases,
                         ::testing::Values(NamedCase{"Parts list", 1}, NamedCase{"Labor (2)", 2}),
                         ByCaseName());

} // namespace
} // namespace costrel::test
