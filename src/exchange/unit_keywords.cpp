/*
 * Maps a price book's cost basis text to an entry of a fixed keyword table. The lookup checks the
 * entries in table order and returns the first exact match, or nullptr.
 */
#include "exchange/unit_keywords.h"

namespace costrel::exchange {

namespace {

// Keyword, cost basis slot, weight per unit and description suffix; most entries give no weight
// (0), and several keywords share slot 2, differing only by suffix.
const UnitKeyword keywords[] = {
    {"Lf", 0, 0, ""},
    {"FtLb", 1, 1.0, ""},
    {"Ea", 2, 0, ""},
    {"Acre", 2, 0, " (Per acre)"},
    {"Mon", 2, 0, " (Mon)"},
    {"C", 2, 0, " (Per C)"},
    {"Bag", 2, 0, " (Per bag)"},
    {"Roll", 2, 0, " (Per roll)"},
    {"Lot", 2, 0, ""},
    {"Tube", 2, 0, " (Per tube)"},
    {"MBf", 2, 0, " (Per MBf)"},
    {"Rise", 2, 0, " (Per riser)"},
    {"Day", 2, 0, " (Per day)"},
    {"SfFl", 2, 0, " (SfFl)"},
    {"Lm", 3, 0, ""},
    {"MKilo", 4, 1.0, ""},
    {"Sy", 5, 0, ""},
    {"Sf", 6, 0, ""},
    {"Sm", 7, 0, ""},
    {"Cf", 8, 0, ""},
    {"Cy", 9, 0, ""},
    {"Lb", 10, 1.0, ""},
    {"Ton", 11, 2000.0, ""},
    {"Pint", 12, 0, ""},
    {"Qrt", 13, 0, ""},
    {"Gal", 14, 0, ""},
};

} // namespace

bool MatchesCostBasis(const QString& value, const char* keyword)
{
    // Compared as Latin-1 without trimming or case folding, so "ea" and "Ea " do not match "Ea".
    return value == QLatin1String(keyword);
}

const UnitKeyword* FindUnitKeyword(const QString& value)
{
    for (const UnitKeyword& keyword : keywords)
        if (MatchesCostBasis(value, keyword.keyword))
            return &keyword;
    return nullptr;
}

} // namespace costrel::exchange
