#pragma once

// The numbers typed into the two small windows of the estimate: the assembly quantity and the
// price or labor rate override.
#include <QString>

#include <optional>

namespace costrel::estimates {

// The quantity box's arrows step from 1 to 32767; typing is not held to them.
inline constexpr double MinSteppedAssemblyQuantity = 1;
inline constexpr double MaxAssemblyQuantity = 32767;
// The largest quantity typed: the largest whole number an estimate quantity field (N(20,6)) holds.
inline constexpr double MaxTypedAssemblyQuantity = 9999999999999;

// The typed assembly quantity, trimmed, as typed: a number above 0 and at most
// MaxTypedAssemblyQuantity, else nothing.
std::optional<double> ParseAssemblyQuantity(const QString& text);
// The message for a quantity ParseAssemblyQuantity refuses.
QString AssemblyQuantityError();
// The message for a quantity whose members or amount do not fit the estimate's fields.
QString AssemblyTooLargeError(double quantity);

// A price per or labor rate as the override window shows it: rounded to four decimals with ties to
// the even digit, without trailing zeros, with the locale's decimal separator (12.5, 0.0312).
QString PriceEntryText(double value);
// The typed amount with the locale's decimal separator, as typed; nothing for a text that is not a
// finite number.
std::optional<double> ParsePriceEntry(const QString& text);

} // namespace costrel::estimates
