#pragma once

#include <QString>

namespace costrel::exchange {

// A unit keyword of a price book's cost basis column: the part's cost basis slot (TYPE), its weight
// per unit and the suffix its description gets.
struct UnitKeyword {
    const char* keyword;
    int type;
    double weightPer;
    const char* suffix;
};

// Whether a cost basis value is the keyword: the same text, in the same case, no blanks around it.
bool MatchesCostBasis(const QString& value, const char* keyword);

// The keyword a cost basis value is; nullptr when it is none (the part is then per item).
const UnitKeyword* FindUnitKeyword(const QString& value);

} // namespace costrel::exchange
