#pragma once

// A number typed for a numeric field (N(width, decimals)) is stored whole or refused, never cut: its
// digits are counted from the text as typed, so that a refusal can say which limit it passes.
#include <QString>

namespace costrel::dataset {
struct FieldInfo;
enum class FieldKind;
} // namespace costrel::dataset

namespace costrel::widgets {

// Significant digits a number stored as a double gives back exactly.
constexpr int KeptSignificantDigits = 15;

struct NumberFieldDigits {
    int beforePoint = 0; // a minus sign takes one of them
    int afterPoint = 0;
};

// What a numeric field's width and decimals leave for digits; {0, 0} for a field of another kind.
NumberFieldDigits DigitsOf(const dataset::FieldInfo& field);

// Where the refused number was typed, as the message names it.
enum class TypedIn { Column, Box };

// Why the typed number cannot be stored whole in the field, or an empty text when it can: "Price per:
// 12345678901234 does not fit this column, which holds numbers of up to 13 digits before the point
// (12 for a negative number) and 6 after it, 15 significant digits in all." The caption names the
// column or box; an empty caption names the field. The text is taken to read as a number already.
QString NumberFitRefusal(const QString& caption, const QString& typed, const dataset::FieldInfo& field,
                         TypedIn where);

// "SMTP port number: -1 is below 0, which this box does not take."
QString NegativeRefusal(const QString& caption, const QString& typed, const dataset::FieldInfo& field);

// "SMTP port number: '25x' is not a whole number."
QString NotAValueRefusal(const QString& caption, const QString& typed, const dataset::FieldInfo& field);

} // namespace costrel::widgets
