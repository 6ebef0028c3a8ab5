#include "standings/locale_number.h"

#include <QLocale>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace updater {

namespace {

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Length of the run of digits at the start of `text`.
std::size_t DigitRun(std::string_view text) {
  const std::size_t end = text.find_first_not_of("0123456789");
  return end == std::string_view::npos ? text.size() : end;
}

// Length of an optional sign at the start of `text`.
std::size_t SignLength(std::string_view text) {
  return !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
}

// Checks the grammar of a blank-free number text and returns its spelling
// with '.' as the separator and no '+' signs, which std::from_chars accepts.
// std::from_chars ignores the C locale, unlike strtod, which matters because
// the application object sets the C locale from the environment.
std::optional<std::string> NormaliseNumberText(std::string_view text, char separator) {
  std::string normalised(text);
  std::size_t i = SignLength(text);
  if (i == 1 && text[0] == '+') normalised[0] = ' ';  // blanked, dropped below
  std::size_t mantissaDigits = DigitRun(text.substr(i));
  i += mantissaDigits;
  if (i < text.size() && text[i] == separator) {
    normalised[i++] = '.';
    const std::size_t fraction = DigitRun(text.substr(i));
    mantissaDigits += fraction;
    i += fraction;
  }
  if (mantissaDigits == 0) return std::nullopt;

  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    const std::size_t sign = SignLength(text.substr(i));
    if (sign == 1 && text[i] == '+') normalised[i] = ' ';
    i += sign;
    const std::size_t exponentDigits = DigitRun(text.substr(i));
    if (exponentDigits == 0) return std::nullopt;
    i += exponentDigits;
  }
  if (i != text.size()) return std::nullopt;
  std::erase(normalised, ' ');
  return normalised;
}

// Digits and decimal exponent of `value` rounded to 15 significant digits,
// trailing zeros removed; `value` is finite, positive and not zero.
struct SignificantDigits {
  std::string digits;
  int exponent = 0;  // the power of ten of the first digit
};

// Splits scientific text ("d[.ddd]e[+-]xx") into digits and exponent.
SignificantDigits SplitScientific(std::string_view text) {
  const std::size_t e = text.find('e');
  SignificantDigits out;
  out.digits.reserve(e);
  for (const char c : text.substr(0, e)) {
    if (c != '.') out.digits += c;
  }
  out.digits.erase(out.digits.find_last_not_of('0') + 1);
  const std::size_t exponentStart = e + (text[e + 1] == '+' ? 2 : 1);
  std::from_chars(text.data() + exponentStart, text.data() + text.size(), out.exponent);
  return out;
}

SignificantDigits RoundToSignificantDigits(double value) {
  constexpr std::size_t kMaxDigits = 15;
  char buffer[64];
  // The shortest text that reads back as `value` is the rounded one whenever
  // it has at most 15 digits, since every 15-digit decimal survives a trip
  // through a double; only longer ones need rounding, which is slower.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  SignificantDigits shortest = SplitScientific({buffer, static_cast<std::size_t>(result.ptr - buffer)});
  if (shortest.digits.size() <= kMaxDigits) return shortest;
  result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                         static_cast<int>(kMaxDigits) - 1);
  return SplitScientific({buffer, static_cast<std::size_t>(result.ptr - buffer)});
}

std::string PlainNotation(const SignificantDigits& d, char separator) {
  if (d.exponent < 0) {
    return "0" + std::string(1, separator) + std::string(-d.exponent - 1, '0') + d.digits;
  }
  const std::size_t wholeDigits = static_cast<std::size_t>(d.exponent) + 1;
  if (d.digits.size() <= wholeDigits) {
    return d.digits + std::string(wholeDigits - d.digits.size(), '0');
  }
  return d.digits.substr(0, wholeDigits) + separator + d.digits.substr(wholeDigits);
}

std::string ExponentNotation(const SignificantDigits& d, char separator) {
  std::string out(1, d.digits[0]);
  if (d.digits.size() > 1) out += separator + d.digits.substr(1);
  out += d.exponent < 0 ? "E-" : "E+";
  out += std::to_string(std::abs(d.exponent));
  return out;
}

// Plain notation for a magnitude from 0.0001 up to 1e15 that is the double of
// a decimal with k <= 15 places and at most 15 digits, found as the smallest k
// for which magnitude * 10^k is a whole number m with m / 10^k == magnitude.
// That decimal is the 15-digit rounding (every such decimal survives a trip
// through a double), so this gives the general format's digits without the
// slower digit generation; typical points such as 152.5 take one or two tries.
std::optional<std::string> ShortDecimalText(double magnitude, char separator) {
  constexpr int kMaxDigits = 15;
  constexpr double kLimit = 1e15;  // 10^kMaxDigits: at most 15 digits below it
  if (magnitude < 1e-4 || magnitude >= kLimit) return std::nullopt;
  double power = 1;  // 10^places, exact for up to 22 places
  std::uint64_t divisor = 1;
  for (int places = 0; places <= kMaxDigits; ++places, power *= 10, divisor *= 10) {
    const double scaled = std::nearbyint(magnitude * power);
    if (scaled >= kLimit) break;
    if (scaled / power != magnitude) continue;
    const auto digits = static_cast<std::uint64_t>(scaled);
    std::string text = std::to_string(digits / divisor);
    if (places > 0) {
      const std::string fraction = std::to_string(digits % divisor);
      text += separator;
      text.append(static_cast<std::size_t>(places) - fraction.size(), '0');
      text += fraction;
    }
    return text;
  }
  return std::nullopt;
}

std::string NonFiniteText(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

}  // namespace

EConvertError::EConvertError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid floating point value") {}

char LocaleDecimalSeparator() {
  const QString point = QLocale::system().decimalPoint();
  if (point.size() == 1 && point.at(0).unicode() < 0x100) {
    return static_cast<char>(point.at(0).unicode());
  }
  return '.';
}

std::optional<double> TryReadLocaleNumber(std::string_view text, char separator) {
  const std::optional<std::string> normalised = NormaliseNumberText(TrimBlanks(text), separator);
  if (!normalised) return std::nullopt;
  double value = 0;
  const char* end = normalised->data() + normalised->size();
  const auto result = std::from_chars(normalised->data(), end, value);
  if (result.ec != std::errc() || result.ptr != end || std::isinf(value)) return std::nullopt;
  return value;
}

double ReadLocaleNumber(std::string_view text, char separator) {
  const std::optional<double> value = TryReadLocaleNumber(text, separator);
  if (!value) throw EConvertError(text);
  return *value;
}

std::string FormatGeneral(double value, char separator) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  if (value == 0) return "0";  // negative zero included
  const std::string sign = value < 0 ? "-" : "";
  if (std::optional<std::string> text = ShortDecimalText(std::abs(value), separator)) return sign + *text;
  const SignificantDigits d = RoundToSignificantDigits(std::abs(value));
  const bool plain = d.exponent >= -4 && d.exponent < 15;
  return sign + (plain ? PlainNotation(d, separator) : ExponentNotation(d, separator));
}

std::string FormatWholeNumber(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  const double whole = std::trunc(value);
  if (whole >= std::numeric_limits<std::int32_t>::min() &&
      whole <= std::numeric_limits<std::int32_t>::max()) {
    return std::to_string(static_cast<std::int32_t>(whole));  // also turns -0 into "0"
  }
  // Beyond 32 bits: the exact decimal value of the whole-number part.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0);
  return std::string(buffer, result.ptr);
}

}  // namespace updater
