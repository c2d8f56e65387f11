#pragma once

// The numbers typed into the two small windows of the estimate: the assembly quantity and the
// price or labor rate override.
#include <QString>

#include <optional>

namespace costrel::estimates {

// Highest number of assemblies inserted at once (the quantity box steps from 1 to this).
inline constexpr double MaxAssemblyQuantity = 32767;

// The typed assembly quantity, trimmed: a number above 0 and at most 32767, else nothing.
std::optional<double> ParseAssemblyQuantity(const QString& text);
// The message for a quantity ParseAssemblyQuantity refuses.
QString AssemblyQuantityError();

// A price per or labor rate as the override window shows it: rounded to four decimals with ties to
// the even digit, without trailing zeros, with the locale's decimal separator (12.5, 0.0312).
QString PriceEntryText(double value);
// The typed amount with the locale's decimal separator, as typed; nothing for a text that is not a
// finite number.
std::optional<double> ParsePriceEntry(const QString& text);

} // namespace costrel::estimates
