#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace costrel::dataset {

enum class CompareOp { Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual };

// A literal as written in a filter text; what it means depends on the field it is compared with.
struct FilterLiteral {
    enum class Kind { Number, String };
    Kind kind = Kind::Number;
    QString text; // a string's value (quotes removed, doubled quotes made single) or the number as written
    bool integral = false; // a number without a fraction, held exactly in integer
    std::int64_t integer = 0;
    double number = 0;
};

// The tree of a filter text. And and Or hold two or more children; Not holds one.
struct FilterNode {
    enum class Kind { And, Or, Not, Compare, LogicalField };
    Kind kind = Kind::Compare;
    std::vector<std::unique_ptr<FilterNode>> children;
    QString field; // Compare and LogicalField, as written
    CompareOp op = CompareOp::Equal;
    FilterLiteral literal;
    int position = 0; // where the node starts in the text, for error messages
};

// Reads a filter text:
//   expression := term { OR term }      term := factor { AND factor }
//   factor     := NOT factor | "(" expression ")" | field op literal | literal op field | field
//   op         := = <> < > <= >=        literal := number | 'text' | "text"
// Keywords and field names are not case-sensitive. Inside a quoted text the quote character is written
// twice to stand for itself ('O''Brien'). An empty text gives nullptr (no filter).
// Throws FilterError for anything else.
std::unique_ptr<FilterNode> parseFilter(const QString& text);

} // namespace costrel::dataset
