#pragma once

#include "platform/dataset/filter_expression.h"
#include "platform/dataset/record_access.h"

#include <memory>

namespace costrel::dataset {

class FilterTest;

// A filter text compiled against the fields of a table, ready to test records.
//
// Meaning of a comparison, as the table components have always applied it:
// - text fields compare exactly and case-sensitively, trailing blanks ignored on both sides; no character
//   of a quoted text is special (a '*' or '%' is just that character);
// - numbers compare by value; integer fields compare in 64 bits, so 9999999999 is exact;
// - a quoted text compared with a date field is a date in the short form M/D/YYYY; '' stands for a blank
//   date and allows only = and <>;
// - a blank number or date satisfies no comparison with a value; a blank text is the empty text;
// - a logical field on its own is true only when it holds true (a blank logical counts as false).
// An OR of many "field = number" terms on one field is tested with one hash look-up.
class Filter {
public:
    // An empty filter: every record matches.
    Filter();
    ~Filter();
    Filter(Filter&&) noexcept;
    Filter& operator=(Filter&&) noexcept;

    // Throws FilterError for a malformed text, an unknown field, a memo or binary field, a bare field that is
    // not logical, or a literal that does not fit its field.
    static Filter compile(const QString& text, const FieldList& fields);

    bool isEmpty() const { return !test_; }
    bool matches(const RecordAccess& record) const;
    const QString& text() const { return text_; }
    // The field numbers the filter reads, each once, in the order first met.
    const std::vector<int>& fieldsUsed() const { return fieldsUsed_; }

private:
    QString text_;
    std::unique_ptr<FilterTest> test_;
    std::vector<int> fieldsUsed_;
};

// Reads a date in the short form M/D/YYYY; an invalid QDate when the text is not such a date.
QDate parseShortDate(const QString& text);
// Writes a date in the short form M/D/YYYY, the form filter texts use.
QString shortDateText(const QDate& date);

} // namespace costrel::dataset
