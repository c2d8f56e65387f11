#pragma once

// Texts from QuickBooks made fit for the tables' fields.

#include <QString>

namespace costrel::data {
struct MainState;
}
namespace costrel::dataset {
class TableComponent;
}

namespace costrel::quickbooks {

// Sets a text field of the record being edited, cut to the field's width.
void SetFieldText(dataset::TableComponent& table, const QString& field, const QString& text);

// Without leading and trailing blanks and control characters.
QString TrimBlanks(const QString& text);
// Upper case for the letters a to z only.
QString UpperAtoZ(QString text);

// The last part of a QuickBooks full name ("Parent:Child" gives "Child", untrimmed); the trimmed
// text when it has no ":" or ends with one.
QString LastNameSegment(const QString& fullName);

// The first `width` characters of a text (all of it when shorter).
QString CutToField(const QString& text, int width);

// The text without leading and trailing blanks and control characters, cut to `limit` characters.
QString CutText(const QString& text, int limit);

// The first 20 characters of a name in upper case (a to z only). Like every code the catalog makes,
// it sets the section fill's character count to 4 while that count is 0.
QString MakeItemCode(const QString& name, data::MainState& state);

} // namespace costrel::quickbooks
