// Word wrap of report texts: lines break between words; a word wider than its line breaks after a
// hyphen where one fits, so the parts of a code stay whole, and only otherwise between characters.
#include "platform/report/text_measure.h"

#include <gtest/gtest.h>

using namespace costrel::report;

namespace {

TEST(TextMeasure, AWordWiderThanItsLineBreaksAfterAHyphenAndOnlyOtherwiseInsideItself)
{
    const QFont font = reportFont();
    struct Case {
        const char* text;
        const char* room; // the line is as wide as this text
        QStringList lines;
    };
    const Case cases[] = {
        {"CU-PIPE-075-TYPEL", "CU-PIPE-075-TYP", {"CU-PIPE-075-", "TYPEL"}},
        {"PVC-SCH40-0750-CPLG1", "PVC-SCH40-07", {"PVC-SCH40-", "0750-CPLG1"}},
        {"ANCHOR-WEDGE-38X3", "ANCHOR-WED", {"ANCHOR-", "WEDGE-38X3"}},
        {"WALL-FRAME-2X6-16O", "WALL-FR", {"WALL-", "FRAME-", "2X6-16O"}},
        // No hyphen in reach: between characters, nothing dropped.
        {"ABCDABCDABCDABCDAB", "ABCDABCD", {"ABCDABCD", "ABCDABCD", "AB"}},
        {"-LEADING", "-LEAD", {"-LEAD", "ING"}},
        // Words that fit their line are never broken.
        {"Tear-off and reroof", "Tear-off and", {"Tear-off and", "reroof"}},
        {"ROOF-CURB-12", "ROOF-CURB-12", {"ROOF-CURB-12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const double width = textWidth(font, QLatin1String(c.room)) + 0.5;
        const QStringList lines = wrapText(font, QLatin1String(c.text), width);
        EXPECT_EQ(lines, c.lines);
        for (const QString& line : lines)
            EXPECT_LE(textWidth(font, line), width) << line.toStdString();
    }
}

} // namespace
