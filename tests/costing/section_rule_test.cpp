/*
 * Checks DefaultSectionFor, which gives a row's default section from a SectionFillMode setting,
 * the section the row already keeps and the row's code, and may change the setting's
 * SectionCopyCount. Each case fixes the mode and count, the text expected and the count
 * afterwards; the mode must come back unchanged.
 */
#include "costing/section_rule.h"

#include <gtest/gtest.h>

using namespace costrel::estimates;

namespace {

struct SectionCase {
    const char* name;
    int mode;
    int count;
    QString kept;
    QString code;
    QString section;
    // The copy modes leave the count as given, even at 0 or below where 4 characters are copied;
    // FixedTextSect sets it to 4.
    int countAfter;
};

void PrintTo(const SectionCase& c, std::ostream* os)
{
    *os << c.name;
}

// 25 letters, so a count of 30 shows the cap of 20.
const QString longCode = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");
// "PI" followed by a character outside the basic plane (two UTF-16 units).
const QString wideCode = QStringLiteral("PI") + QString::fromUcs4(U"\U0001F527") + QStringLiteral("X");

const SectionCase sectionCases[] = {
    {"copy, short code", CopyFromCode, 4, "", "AB", "AB", 4},
    {"copy, longer code", CopyFromCode, 4, "", "PIPE-12", "PIPE", 4},
    {"copy, empty code", CopyFromCode, 4, "", "", "", 4},
    {"copy, count 0 means 4", CopyFromCode, 0, "", "PIPE-12", "PIPE", 0},
    {"copy, negative count means 4", CopyFromCode, -3, "", "PIPE-12", "PIPE", -3},
    {"copy, at most 20", CopyFromCode, 30, "", longCode, longCode.left(20), 30},
    {"copy ignores the kept text on refresh", CopyFromCode, 2, "Roof", "PIPE", "PI", 2},
    {"unknown mode copies", 7, 2, "", "PIPE", "PI", 2},
    {"copy never splits a character", CopyFromCode, 3, "", wideCode, "PI", 3},
    {"fixed text resets the count", FixedTextSect, 9, "Roof", "PIPE", "SECT", 4},
    {"blank on insertion", LeaveBlank, 4, "", "PIPE", "", 4},
    {"blank keeps the refreshed row's own section", LeaveBlank, 4, "Roof", "PIPE", "Roof", 4},
};

class SectionTable : public testing::TestWithParam<SectionCase> {};

TEST_P(SectionTable, GivesSection)
{
    const SectionCase& c = GetParam();
    // Read back after the call, since FixedTextSect changes SectionCopyCount from 9 to 4.
    SectionFillMode setting{c.mode, c.count};
    EXPECT_EQ(DefaultSectionFor(setting, c.kept, c.code), c.section);
    EXPECT_EQ(setting.SectionCopyCount, c.countAfter);
    EXPECT_EQ(setting.mode, c.mode);
}

INSTANTIATE_TEST_SUITE_P(Modes, SectionTable, testing::ValuesIn(sectionCases));

} // namespace
