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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Checks the grammar of a blank-free number text and returns its spelling
// with '.' as the separator and no '+' signs, which std::from_chars accepts.
// std::from_chars ignores the C locale, unlike strtod, which matters because
// the application object sets the C locale from the environment.
std::optional<std::string> NormaliseNumberText(std::string_view text, char separator) {
  std::string normalised;
  normalised.reserve(text.size());
  std::size_t i = 0;
  auto takeSign = [&] {
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      if (text[i] == '-') normalised += '-';
      ++i;
    }
  };
  auto takeDigits = [&] {
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) normalised += text[i++];
    return i - start;
  };

  takeSign();
  std::size_t mantissaDigits = takeDigits();
  if (i < text.size() && text[i] == separator) {
    normalised += '.';
    ++i;
    mantissaDigits += takeDigits();
  }
  if (mantissaDigits == 0) return std::nullopt;

  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    normalised += 'e';
    ++i;
    takeSign();
    if (takeDigits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  return normalised;
}

// Digits and decimal exponent of `value` rounded to 15 significant digits,
// trailing zeros removed; `value` is finite, positive and not zero.
struct SignificantDigits {
  std::string digits;
  int exponent = 0;  // the power of ten of the first digit
};

SignificantDigits RoundToSignificantDigits(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, 14);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  // text reads "d.ddddddddddddddde[+-]xx"
  const std::size_t e = text.find('e');
  SignificantDigits out;
  out.digits = std::string(1, text[0]) + std::string(text.substr(2, e - 2));
  out.digits.erase(out.digits.find_last_not_of('0') + 1);
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  out.exponent);
  return out;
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
  const SignificantDigits d = RoundToSignificantDigits(std::abs(value));
  const bool plain = d.exponent >= -4 && d.exponent < 15;
  const std::string sign = value < 0 ? "-" : "";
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
