#pragma once
// Numbers as the user's locale writes them: the decimal separator, the strict
// reading of a number text, and the general format used for fractional points.
// Shared by the standings parser and the Lua export.

#include <optional>
#include <string>
#include <string_view>

namespace updater {

// Reads `text` as a number: blanks (0x20), an optional sign, digits with at most
// one `separator`, an optional exponent ("E"/"e", optional sign, digits), blanks,
// and nothing else. At least one digit must stand before the exponent; a value
// out of range is refused. Returns nothing for a refused text.
std::optional<double> TryReadLocaleNumber(std::string_view text, char separator);

// General format: at most 15 significant digits, trailing zeros and a bare
// separator dropped; plain notation for zero and magnitudes from 0.0001 up to
// (not including) 1e15, otherwise exponent notation "E", sign, digits (1E+15).
std::string FormatGeneral(double value, char separator);

// The value cut toward zero, as a plain decimal integer: "-3" for -3.7. Values
// beyond the 32-bit range are written as their exact whole-number part.
std::string FormatWholeNumber(double value);

// FormatWholeNumber of the number that TryReadLocaleNumber reads from
// `text`, or nothing for a refused text. A text of at most 15 digits without
// exponent is written from its digits: its value's whole part is the number
// its whole digits give.
std::optional<std::string> WholeNumberText(std::string_view text, char separator);

// The points (with the decimal separator) as number text: FormatGeneral of
// the value where floats are allowed, otherwise WholeNumberText. Nothing for
// a refused text.
std::optional<std::string> NumberText(std::string_view points, char decimalSeparator,
                                      bool allowFloats);

// WholeNumberText of `pointText` with every '.' replaced by `separator`, for
// the common text that needs no full reading: a sign, at most 15 digits with
// at most one '.', and nothing else (no blanks, no exponent), with a
// separator that cannot be read as part of a number. Nothing for any other
// text, which the full reading decides.
std::optional<std::string> PlainWholeNumberText(std::string_view pointText, char separator);

}  // namespace updater
