#pragma once

// A number typed for a numeric field (N(width, decimals)) takes no more digits before the point, with
// its sign, and no more after it than the field holds: the key that would go past is not taken, as a
// text field's editor takes no character past its width. Text that is no plain number is let through,
// so that its refusal can say what is wrong with it.
#include <QValidator>

namespace costrel::dataset {
struct FieldInfo;
} // namespace costrel::dataset

namespace costrel::widgets {

struct NumberFieldDigits {
    int beforePoint = 0; // the sign takes one of them
    int afterPoint = 0;
};

// What a numeric field's width and decimals leave for digits; {0, 0} for a field of another kind.
NumberFieldDigits DigitsOf(const dataset::FieldInfo& field);

// Whether the value, written as the field stores it, fits the field.
bool NumberFitsField(double value, const dataset::FieldInfo& field);

class NumberFieldValidator : public QValidator {
    Q_OBJECT
public:
    NumberFieldValidator(NumberFieldDigits digits, QObject* parent);
    State validate(QString& input, int& position) const override;
    NumberFieldDigits digits() const { return digits_; }

private:
    NumberFieldDigits digits_;
};

} // namespace costrel::widgets
