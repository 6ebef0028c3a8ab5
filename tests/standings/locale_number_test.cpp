/*
 * Checks three things: strict reading of a decimal text under a chosen separator, writing a double
 * with fifteen significant digits, and writing its whole part cut toward zero. Tables of labelled
 * cases pin exact texts and values, and seeded random loops compare the functions with
 * std::from_chars and printf. Later tests join the functions: formatted text must read back, and
 * the direct text-to-whole-number functions must agree with reading followed by cutting. An empty
 * optional stands for a refused text throughout, except for the quick whole-number function, where
 * it means the text is left to the full reading.
 */
#include "standings/locale_number.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "tests/support/case_name.h"

namespace updater {
namespace {

struct ReadCase {
  const char* label;
  std::string text;
  // The one character that may stand for the decimal point in this case; a '.' in the text gets no
  // special treatment when this is ','.
  char separator;
  std::optional<double> expected;  // nothing: the text is refused
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase. PrintToString quotes and escapes the text, which keeps blanks, a tab or a line feed
// visible in a failure message.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text) << " with separator '" << c.separator << "'";
}

class ReadLocaleNumberTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadLocaleNumberTest, AcceptsOnlyTheStrictGrammar) {
  const ReadCase& c = GetParam();
  const std::optional<double> value = TryReadLocaleNumber(c.text, c.separator);
  // ASSERT, not EXPECT: a mismatch ends the test here, so the dereference below never touches an
  // empty optional.
  ASSERT_EQ(value.has_value(), c.expected.has_value());
  if (c.expected) {
    EXPECT_EQ(*value, *c.expected);  // exact: the reading rounds correctly
  }
}

// Accepted spellings come first, refused ones after. The edges sit close together: spaces around
// the number are dropped, but a tab or line feed is refused; digits may be missing on one side of
// the point but not on both; 4.9e-324 still reads as the smallest subnormal, while 1e-400 is
// refused rather than read as zero, just as 1e400 is refused rather than read as infinity.
INSTANTIATE_TEST_SUITE_P(
    PointSeparator, ReadLocaleNumberTest,
    ::testing::Values(
        ReadCase{"Fraction", "152.50", '.', 152.5}, ReadCase{"BlanksAround", "  42  ", '.', 42.0},
        ReadCase{"PlusSign", "+7", '.', 7.0}, ReadCase{"Negative", "-3.7", '.', -3.7},
        ReadCase{"Zero", "0.0", '.', 0.0}, ReadCase{"LeadingZeros", "007", '.', 7.0},
        ReadCase{"NoIntegerPart", ".5", '.', 0.5}, ReadCase{"NoFractionDigits", "5.", '.', 5.0},
        ReadCase{"Exponent", "1e3", '.', 1000.0},
        ReadCase{"CapitalExponentWithSign", "1E+3", '.', 1000.0},
        ReadCase{"NegativeExponent", "2.5e-2", '.', 0.025},
        ReadCase{"SignPointAndExponent", "-.5E1", '.', -5.0},
        ReadCase{"SmallestSubnormal", "4.9e-324", '.', 4.9e-324},
        ReadCase{"NotExactInBinary", "0.3", '.', 0.3},
        ReadCase{"FifteenDigits", "123456789012.345", '.', 123456789012.345},
        ReadCase{"MoreDigitsThanADoubleHolds", "12345678901234567.5", '.', 12345678901234567.5},
        ReadCase{"LongSpellingOfPointOne", "0.1000000000000000055511151231257827", '.', 0.1},
        ReadCase{"LargestDouble", "1.7976931348623157e308", '.', 1.7976931348623157e308},
        ReadCase{"Empty", "", '.', std::nullopt}, ReadCase{"OnlyBlanks", "   ", '.', std::nullopt},
        ReadCase{"OnlySeparator", ".", '.', std::nullopt},
        ReadCase{"OnlyMinus", "-", '.', std::nullopt}, ReadCase{"OnlyPlus", "+", '.', std::nullopt},
        ReadCase{"TwoMinusSigns", "--1", '.', std::nullopt},
        ReadCase{"PlusThenMinus", "+-1", '.', std::nullopt},
        ReadCase{"BlankAfterSign", "- 1", '.', std::nullopt},
        ReadCase{"ThousandsSeparator", "1,234.50", '.', std::nullopt},
        ReadCase{"TwoSeparators", "1.2.3", '.', std::nullopt},
        ReadCase{"BlankInsideDigits", "1 000", '.', std::nullopt},
        ReadCase{"ExponentWithoutDigits", "1e", '.', std::nullopt},
        ReadCase{"ExponentSignWithoutDigits", "1e+", '.', std::nullopt},
        ReadCase{"ExponentWithoutMantissa", "e5", '.', std::nullopt},
        ReadCase{"SeparatorAndExponentOnly", ".e5", '.', std::nullopt},
        ReadCase{"FractionInExponent", "1e5.0", '.', std::nullopt},
        ReadCase{"LeadingTab", "\t1", '.', std::nullopt},
        ReadCase{"TrailingLineFeed", "1\n", '.', std::nullopt},
        ReadCase{"LeadingTagEnd", ">152.50", '.', std::nullopt},
        ReadCase{"TrailingLetter", "152.50x", '.', std::nullopt},
        ReadCase{"Hexadecimal", "0x10", '.', std::nullopt},
        ReadCase{"Infinity", "inf", '.', std::nullopt},
        ReadCase{"NotANumber", "nan", '.', std::nullopt},
        ReadCase{"Overflow", "1e400", '.', std::nullopt},
        ReadCase{"NegativeOverflow", "-1e400", '.', std::nullopt},
        ReadCase{"Underflow", "1e-400", '.', std::nullopt}),
    test::CaseLabel());

// The separator replaces the point instead of joining it: under ',' the text "152.50" is refused,
// and so is "1.234,50", because grouping marks are not part of the grammar.
INSTANTIATE_TEST_SUITE_P(
    CommaSeparator, ReadLocaleNumberTest,
    ::testing::Values(ReadCase{"Fraction", "152,50", ',', 152.5},
                      ReadCase{"NoIntegerPart", ",5", ',', 0.5},
                      ReadCase{"SignExponentAndBlanks", " -1,5e2 ", ',', -150.0},
                      ReadCase{"WholeNumber", "12", ',', 12.0},
                      ReadCase{"PointRefused", "152.50", ',', std::nullopt},
                      ReadCase{"ThousandsSeparatorRefused", "1.234,50", ',', std::nullopt},
                      ReadCase{"OnlySeparator", ",", ',', std::nullopt},
                      ReadCase{"TwoSeparators", "1,2,3", ',', std::nullopt}),
    test::CaseLabel());

// Short texts take a quicker path than long ones; both must give the
// correctly rounded value, which std::from_chars gives for the '.' spelling.
TEST(ReadLocaleNumber, RoundsLikeFullConversionForAnyDigitCount) {
  // The fixed seed gives the same generator output on each run, so a failing text can be
  // reproduced.
  std::mt19937_64 random(7);
  // Up to 19 digits goes past the 15 that a double is sure to hold, so the range covers exact
  // values as well as ones that need rounding.
  std::uniform_int_distribution<int> digitCount(1, 19);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int i = 0; i < 20000; ++i) {
    std::string digits;
    for (int n = digitCount(random); n > 0; --n) digits += static_cast<char>('0' + digit(random));
    // The upper bound is inclusive, so the point may land before the first digit or after the
    // last, giving ".123" or "123.". With at least one digit drawn, a lone point cannot occur.
    const std::size_t point = std::uniform_int_distribution<std::size_t>(0, digits.size())(random);
    const std::string spelled = digits.substr(0, point) + "." + digits.substr(point);
    double expected = 0;
    // The status needs no check: the spelling holds at least one digit and no exponent, so it
    // parses and stays far inside the double range.
    std::from_chars(spelled.data(), spelled.data() + spelled.size(), expected);
    std::string comma = spelled;
    // The integer part is exactly point characters long, so the '.' sits at this index.
    comma[point] = ',';
    // Comparing an optional with a plain double also fails when the optional is empty, so a
    // wrongly refused text is caught here too.
    EXPECT_EQ(TryReadLocaleNumber(spelled, '.'), expected) << spelled;
    // Rounding to nearest is symmetric, so the minus sign may only flip the result. For an
    // all-zero text the check passes with either sign of zero, since 0.0 equals -0.0.
    EXPECT_EQ(TryReadLocaleNumber("-" + comma, ','), -expected) << comma;
  }
}

struct FormatCase {
  const char* label;
  double value;
  char separator;
  std::string expected;
};

// The value is streamed with the default six significant digits, so neighbouring doubles look
// alike in a message; the expected text tells them apart.
void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.value << " with separator '" << c.separator << "' -> " << c.expected;
}

class FormatGeneralTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatGeneralTest, WritesFifteenSignificantDigits) {
  EXPECT_EQ(FormatGeneral(GetParam().value, GetParam().separator), GetParam().expected);
}

// The notation is chosen after rounding to fifteen digits: 999999999999999.0 stays plain, but
// 999999999999999.9 rounds to 1E+15 and takes an exponent. At the small end 0.0001 is plain and
// 0.00001 becomes 1E-5. Trailing zeros are dropped, the exponent has a sign but no leading zeros,
// and negative zero is written as "0".
INSTANTIATE_TEST_SUITE_P(
    Values, FormatGeneralTest,
    ::testing::Values(
        FormatCase{"Zero", 0.0, '.', "0"}, FormatCase{"NegativeZero", -0.0, '.', "0"},
        FormatCase{"Fraction", 152.5, '.', "152.5"},
        FormatCase{"FractionUnderComma", 152.5, ',', "152,5"},
        FormatCase{"WholeUnderComma", 152.0, ',', "152"}, FormatCase{"Negative", -3.7, '.', "-3.7"},
        FormatCase{"Hundred", 100.0, '.', "100"},
        FormatCase{"RoundedToFifteenDigits", 0.1 + 0.2, '.', "0.3"},
        FormatCase{"OneThird", 1.0 / 3, '.', "0.333333333333333"},
        FormatCase{"TwoThirdsRoundedUp", 2.0 / 3, ',', "0,666666666666667"},
        FormatCase{"SmallestWithoutExponent", 0.0001, '.', "0.0001"},
        FormatCase{"NegativeSmallUnderComma", -0.00012, ',', "-0,00012"},
        FormatCase{"SmallGetsExponent", 0.00001, '.', "1E-5"},
        FormatCase{"SmallExponentUnderComma", 1.5e-5, ',', "1,5E-5"},
        FormatCase{"FifteenNines", 999999999999999.0, '.', "999999999999999"},
        FormatCase{"FifteenDigits", 123456789012.345, '.', "123456789012.345"},
        FormatCase{"LargeGetsExponent", 1e15, '.', "1E+15"},
        FormatCase{"RoundsUpToExponent", 999999999999999.9, '.', "1E+15"},
        FormatCase{"NegativeLarge", -1.5e20, '.', "-1.5E+20"},
        FormatCase{"LargeRoundedToFifteenDigits", 123456789012345678.0, '.',
                   "1.23456789012346E+17"},
        FormatCase{"ThreeDigitExponent", 1e100, '.', "1E+100"},
        FormatCase{"ThreeDigitNegativeExponent", 1.25e-300, '.', "1.25E-300"},
        // Subnormal values hold fewer digits than 15; they are rounded all the same.
        FormatCase{"SmallestSubnormal", std::numeric_limits<double>::denorm_min(), '.',
                   "4.94065645841247E-324"},
        FormatCase{"SubnormalUnderComma", 1e-310, ',', "9,99999999999997E-311"},
        FormatCase{"NegativeSubnormal", -3e-320, '.', "-2.99996660154805E-320"},
        FormatCase{"LargestSubnormal", 2.225073858507201e-308, '.', "2.2250738585072E-308"},
        FormatCase{"SmallestNormal", std::numeric_limits<double>::min(), '.',
                   "2.2250738585072E-308"},
        // Rounding up would leave the double range: cut toward zero instead.
        FormatCase{"LargestDouble", std::numeric_limits<double>::max(), '.',
                   "1.79769313486231E+308"},
        FormatCase{"NegativeLargestUnderComma", -std::numeric_limits<double>::max(), ',',
                   "-1,79769313486231E+308"},
        FormatCase{"NearLargestEndingIn53", 1.7976931348623153e308, '.', "1.79769313486231E+308"},
        FormatCase{"NearLargestEndingIn49", 1.7976931348623149e308, '.', "1.79769313486231E+308"},
        FormatCase{"NearLargestEndingIn45", 1.7976931348623145e308, '.', "1.79769313486231E+308"},
        FormatCase{"NearLargestWithFewerDigits", 1.7976931348623e308, '.', "1.7976931348623E+308"}),
    test::CaseLabel());

// printf's %.15G follows the same rules but for the exponent's leading zeros;
// the process never sets a C locale, so its separator is '.'.
std::string PrintfGeneral(double value) {
  // Ample room: a sign, fifteen digits, a point and either a few leading zeros or a short exponent
  // fit well within 64 characters.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  std::string text = buffer;
  const std::size_t e = text.find('E');
  // Skips the 'E' and the exponent's sign, then erases the zeros before its first other digit:
  // "1E-05" has e = 1, the search starts at 3 and finds '5' at 4, so one character goes and "1E-5"
  // remains. In "1E+100" nothing is erased. The search cannot come up empty, because %G never
  // writes an exponent of zero.
  if (e != std::string::npos) text.erase(e + 2, text.find_first_not_of('0', e + 2) - (e + 2));
  // printf keeps the sign of a negative zero, while FormatGeneral is expected to drop it.
  return text == "-0" ? "0" : text;
}

TEST(FormatGeneral, AgreesWithPrintfOverManyMagnitudes) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-20, 20);
  for (int i = 0; i < 20000; ++i) {
    // A draw of 1.23456 gives 123456 after scaling and 1234.56 after the division, so these values
    // stay within 10000 either way. A tiny negative draw rounds to -0.0, which the helper turns
    // into "0".
    const double cents = std::round(mantissa(random) * 1e5) / 100;  // points with two places
    // Powers from -20 to 20 put values on both sides of the switches between plain and exponent
    // notation.
    const double any = mantissa(random) * std::pow(10.0, exponent(random));
    EXPECT_EQ(FormatGeneral(cents, '.'), PrintfGeneral(cents));
    EXPECT_EQ(FormatGeneral(any, '.'), PrintfGeneral(any));
  }
}

TEST(FormatGeneral, AgreesWithPrintfForSubnormals) {
  std::mt19937_64 random(11);
  // These are the nonzero fraction patterns of a subnormal double. Zero is left out, and 2^52
  // would already give the smallest normal value.
  std::uniform_int_distribution<std::uint64_t> mantissa(1, (std::uint64_t{1} << 52) - 1);
  for (int i = 0; i < 20000; ++i) {
    // Both steps are exact: an integer below 2^52 fits a double, and scaling by 2^-1074 makes it
    // that many times the smallest subnormal.
    const double subnormal = std::ldexp(static_cast<double>(mantissa(random)), -1074);
    EXPECT_EQ(FormatGeneral(subnormal, '.'), PrintfGeneral(subnormal));
  }
}

// The written text is read again where the points are exported; next to the
// largest double a rounded-up text would be refused as out of range.
TEST(FormatGeneral, LargestValuesReadBackFinite) {
  double value = std::numeric_limits<double>::max();
  // The sixteen values start at the maximum and go down one representable double at a time. The
  // first four, from 1.7976931348623157e308 to about 1.7976931348623151e308, would round up to
  // 1.79769313486232E+308, which is out of range; from the fifth on, ordinary rounding goes down.
  // The sweep therefore crosses from cutting to rounding.
  for (int step = 0; step < 16; ++step, value = std::nextafter(value, 0.0)) {
    for (const char separator : {'.', ','}) {
      const std::string text = FormatGeneral(value, separator);
      const std::optional<double> readBack = TryReadLocaleNumber(text, separator);
      ASSERT_TRUE(readBack.has_value()) << text;
      // A cut or rounded-down text cannot read back above the value it came from.
      EXPECT_LE(*readBack, value) << text;
    }
  }
}

struct WholeCase {
  const char* label;
  double value;
  std::string expected;
};

void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.value << " -> " << c.expected; }

class FormatWholeNumberTest : public ::testing::TestWithParam<WholeCase> {};

TEST_P(FormatWholeNumberTest, CutsTowardZero) {
  EXPECT_EQ(FormatWholeNumber(GetParam().value), GetParam().expected);
}

// A sign is kept only if a nonzero whole part remains, so -3.7 gives "-3" but -0.5 gives "0".
// Values just past the 32-bit limits must not wrap, and 1e20 and 2^70, too large for a 64-bit
// integer, must still come out with exact digits.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatWholeNumberTest,
    ::testing::Values(WholeCase{"Fraction", 152.9, "152"},
                      WholeCase{"NegativeFraction", -3.7, "-3"},
                      WholeCase{"NegativeAboveMinusOne", -0.5, "0"}, WholeCase{"Zero", 0.0, "0"},
                      WholeCase{"Int32Max", 2147483647.9, "2147483647"},
                      WholeCase{"Int32Min", -2147483648.9, "-2147483648"},
                      WholeCase{"AboveInt32Max", 2147483648.0, "2147483648"},
                      WholeCase{"NegativeTwoTo32", -4294967296.5, "-4294967296"},
                      WholeCase{"TenTo20", 1e20, "100000000000000000000"},
                      WholeCase{"TwoTo70", std::ldexp(1.0, 70), "1180591620717411303424"}),
    test::CaseLabel());

// FormatWholeNumber of the value that the full reading gives, or nothing
// where it refuses the text.
std::optional<std::string> WholeOfReadValue(std::string_view text, char separator) {
  const std::optional<double> value = TryReadLocaleNumber(text, separator);
  if (!value) return std::nullopt;
  return FormatWholeNumber(*value);
}

// The whole-number text, short numbers included, is the whole part of the
// number the text reads as.
TEST(WholeNumberText, IsTheWholePartOfTheReadValue) {
  // Running the same texts under both separators turns many of them from accepted to refused:
  // "152.50" is a number under '.' only, "12,5" under ',' only, and "1,2.3" under neither.
  for (const char separator : {'.', ','}) {
    for (const std::string_view text : {"152.50",
                                        " -12.25 ",
                                        "+007",
                                        "-0.5",
                                        "-.5",
                                        "5.",
                                        "1e3",
                                        "-2.5E1",
                                        "12,5",
                                        "1,2.3",
                                        "",
                                        " ",
                                        "-",
                                        "abc",
                                        "-123456789012345",
                                        "-000000000000007",
                                        "123456789012345.9",
                                        "1234567890123456",
                                        "-12345678901234567890.5",
                                        "2147483648.5",
                                        "  -007.9"}) {
      // Two empty optionals compare equal, so a text refused by both sides passes, while a refusal
      // by just one side fails.
      EXPECT_EQ(WholeNumberText(text, separator), WholeOfReadValue(text, separator))
          << text << separator;
    }
  }
}

// The quick whole-number text of a points text as the page writes it: where
// it answers, it must be what the full reading gives for the text with its
// '.' replaced by the separator; it leaves every other text to that reading.
TEST(PlainWholeNumberText, AgreesWithTheFullReadingOrLeavesTheText) {
  const std::string texts[] = {"152.50", "-12.25", "+007", "-0.5", ".5", "12.", "0", "-000", "1e5",
                               " 12", "12 ", "1,5", "1.2.3", "", "-", "123456789012345",
                               "1234567890123456", "12345678901234.5",
                               // The digit count's edge, and a sign that
                               // takes the place of a leading zero.
                               "-123456789012345", "-000000000000007", "-00000000000000.7",
                               "-0000000000000007", "-007.5", "+000.", "-.", "."};
  // The last four separators collide with characters that have a meaning in a number. Putting them
  // in place of '.' can change what the text reads as, and a quick answer that ignored this would
  // differ from the full reading.
  for (const char separator : {'.', ',', ' ', '5', '-', 'e'}) {
    for (const std::string& text : texts) {
      std::string separated = text;
      // Replaces each '.', not just the first, so "1.2.3" becomes "1,2,3" under a comma.
      for (char& c : separated) c = c == '.' ? separator : c;
      // Takes the original text with its '.', whereas the full reading below gets the replaced
      // one.
      const std::optional<std::string> quick = PlainWholeNumberText(text, separator);
      // Leaving a text is allowed here, so this loop alone would pass if the function never
      // answered. The fixed cases below pin down which texts must be answered and which must be
      // left.
      if (quick) {
        EXPECT_EQ(quick, WholeOfReadValue(separated, separator)) << text << separator;
      }
    }
  }
  struct Case {
    std::string text;
    char separator;
    std::optional<std::string> expected;
  };
  // With '5' as separator "1.5" turns into "155", so it must be left. A minus sign does not count
  // toward the fifteen-digit limit, but leading zeros do: "-123456789012345" is answered, while
  // "-0000000000000007" has sixteen digits and is left. A ',' already in the text is not taken for
  // the point, even when ',' is the separator.
  for (const Case& c :
       {Case{"152.50", ',', "152"}, Case{"-0.5", '.', "0"}, Case{"+007.9", '.', "7"},
        Case{"-12", ',', "-12"}, Case{".5", ' ', std::nullopt}, Case{"1.5", '5', std::nullopt},
        Case{"1e5", '.', std::nullopt}, Case{" 12", '.', std::nullopt},
        Case{"1,5", ',', std::nullopt}, Case{"1234567890123456", '.', std::nullopt},
        Case{"-123456789012345", '.', "-123456789012345"}, Case{"-007.5", ',', "-7"},
        Case{"-0000000000000007", '.', std::nullopt}})
    EXPECT_EQ(PlainWholeNumberText(c.text, c.separator), c.expected) << c.text << c.separator;
}

}  // namespace
}  // namespace updater
