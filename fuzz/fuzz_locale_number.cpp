// Reads any text as a locale number with either separator. An accepted text
// must match the number grammar and give the value that the C library reads
// from the same text in C-locale spelling; a refused text must be outside the
// grammar or out of range.
//
// Input: the first byte picks the separator, the rest is the text.

#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "standings/locale_number.h"

namespace {

// Blanks, an optional sign, digits with at most one separator (at least one
// digit), an optional exponent, blanks.
const std::regex& NumberGrammar(char separator) {
  static const std::regex point(R"(^ *[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)? *$)");
  static const std::regex comma(R"(^ *[+-]?([0-9]+(,[0-9]*)?|,[0-9]+)([eE][+-]?[0-9]+)? *$)");
  return separator == ',' ? comma : point;
}

// The text without blanks and with '.' as separator.
std::string CSpelling(std::string_view text, char separator) {
  std::string spelled;
  for (const char c : text) {
    if (c != ' ') spelled += c == separator ? '.' : c;
  }
  return spelled;
}

struct Reference {
  double value = 0;
  bool overflow = false;
  bool underflow = false;
};

Reference ReadInCLocale(const std::string& spelled) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  errno = 0;
  char* end = nullptr;
  Reference reference;
  reference.value = strtod_l(spelled.c_str(), &end, cLocale);
  FUZZ_REQUIRE(end == spelled.c_str() + spelled.size());
  if (errno == ERANGE) {
    reference.overflow = std::isinf(reference.value);
    reference.underflow = !reference.overflow;
  }
  return reference;
}

bool SameDouble(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = (data[0] & 1) ? ',' : '.';
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::optional<double> read = updater::TryReadLocaleNumber(text, separator);
  const bool inGrammar = std::regex_match(text, NumberGrammar(separator));
  if (!inGrammar) {
    FUZZ_REQUIRE(!read.has_value());
    return 0;
  }
  const Reference reference = ReadInCLocale(CSpelling(text, separator));
  if (reference.overflow) {
    FUZZ_REQUIRE(!read.has_value());
  } else if (!reference.underflow) {
    FUZZ_REQUIRE(read.has_value());
  }
  // A value too small for full precision may be refused as out of range.
  if (read) FUZZ_REQUIRE(SameDouble(*read, reference.value));
  return 0;
}
