/*
 * Feeds ini text to IniText as plain strings and checks what its read and write calls return or
 * leave behind, without touching the disk. Tables of cases drive the fixtures: a row supplies the
 * text, the test builds a fresh IniText from it, and the answer or the full bytes() is compared.
 * The read tables fix how names, values, line ends and numbers are understood; the write tables
 * fix where a line lands and which bytes around it stay. The junk tests at the end join both sides
 * by writing into arbitrary bytes and reading the keys back.
 */
#include <gtest/gtest.h>

#include <string>

#include "settings/ini_file.h"
#include "tests/support/case_name.h"

namespace updater {
namespace {

using namespace std::string_literals;

// The texts are std::string so that a row can carry zero bytes. A plain literal ends at its first
// zero, so such a row needs the s suffix on its literals.
struct ReadCase {
  const char* label;
  std::string text;
  std::string section;
  std::string key;
  std::string expected;  // "<default>" where the fallback must come back
};

// No row stores this text, so getting it back proves that the lookup failed, which an empty
// fallback could not tell from an empty value.
constexpr const char* kFallback = "<default>";

class ReadStringTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadStringTest, FindsTheValue) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(IniText(c.text).ReadString(c.section, c.key, kFallback), c.expected);
}

// Names are trimmed on both sides, in the text and in the request, and compared without regard to
// ASCII case. \xc4 and \xe4 are an upper and lower case pair in Latin-1, yet must stay different.
// A repeated section is not merged with the first: once [Config] is found without Url, the Url
// under [CONFIG] is not consulted.
INSTANTIATE_TEST_SUITE_P(
    Names, ReadStringTest,
    testing::Values(
        ReadCase{"ExactCase", "[Config]\nUrl=a\n", "Config", "Url", "a"},
        ReadCase{"LowerCaseSection", "[config]\nUrl=a\n", "Config", "Url", "a"},
        ReadCase{"LowerCaseKey", "[Config]\nurl=a\n", "Config", "Url", "a"},
        ReadCase{"UpperCaseKey", "[Config]\nAUTOUPDATEDKPS=0\n", "Config", "AutoUpdateDkps", "0"},
        ReadCase{"WrittenSpellingOfAutoUpdate", "[Config]\nAutoUpdatedkps=1\n", "Config",
                 "AutoUpdateDkps", "1"},
        ReadCase{"BlanksAroundSectionName", "[ \tConfig ]\nUrl=a\n", "Config", "Url", "a"},
        ReadCase{"BlanksAroundKeyName", "[Config]\n \tUrl \t=a\n", "Config", "Url", "a"},
        ReadCase{"BlanksAroundRequestedNames", "[Config]\nUrl=a\n", " Config\t", " Url ", "a"},
        ReadCase{"NonAsciiBytesAreNotFolded", "[Config]\n\xc4=a\n", "Config", "\xe4", kFallback},
        ReadCase{"MissingSection", "[Other]\nUrl=a\n", "Config", "Url", kFallback},
        ReadCase{"MissingKey", "[Config]\nMin=1\n", "Config", "Url", kFallback},
        ReadCase{"KeyInAnotherSection", "[Config]\nMin=1\n[Other]\nUrl=a\n", "Config", "Url",
                 kFallback},
        ReadCase{"KeyBeforeAnySection", "Url=a\n[Config]\n", "Config", "Url", kFallback},
        ReadCase{"CommentLineIsNoKey", "[Config]\n;Url=a\n", "Config", "Url", kFallback},
        ReadCase{"IndentedCommentLineIsNoKey", "[Config]\n  ;Url=a\n", "Config", "Url", kFallback},
        ReadCase{"LineWithoutEqualsIsIgnored", "[Config]\nUrl\nUrl=b\n", "Config", "Url", "b"},
        ReadCase{"FirstDuplicateKeyWins", "[Config]\nUrl=a\nurl=b\n", "Config", "Url", "a"},
        ReadCase{"FirstDuplicateSectionWins", "[Config]\nMin=1\n[CONFIG]\nUrl=b\n", "Config", "Url",
                 kFallback},
        ReadCase{"TextAfterClosingBracketIgnored", "[Config] ; main\nUrl=a\n", "Config", "Url",
                 "a"}),
    test::CaseLabel());

// The line splits at its first equals sign, then blanks are trimmed, then one matching pair of
// quotes is dropped. The order matters: two blanks, " a " in quotes and two more blanks become the
// quoted text first and then a with its inner blanks kept. A lone quote has no partner and stays.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadStringTest,
    testing::Values(
        ReadCase{"EmptyValueIsNotTheDefault", "[Config]\nUrl=\n", "Config", "Url", ""},
        ReadCase{"BlanksOnlyValueIsEmpty", "[Config]\nUrl= \t \n", "Config", "Url", ""},
        ReadCase{"BlanksAroundValue", "[Config]\nUrl= \ta b\t \n", "Config", "Url", "a b"},
        ReadCase{"DoubleQuotes", "[Config]\nUrl=\"a b\"\n", "Config", "Url", "a b"},
        ReadCase{"SingleQuotes", "[Config]\nUrl='a b'\n", "Config", "Url", "a b"},
        ReadCase{"QuotesInsideBlanks", "[Config]\nUrl=  \" a \"  \n", "Config", "Url", " a "},
        ReadCase{"OnlyOnePairOfQuotesDropped", "[Config]\nUrl=\"\"a\"\"\n", "Config", "Url",
                 "\"a\""},
        ReadCase{"MismatchedQuotesKept", "[Config]\nUrl=\"a'\n", "Config", "Url", "\"a'"},
        ReadCase{"LoneQuoteKept", "[Config]\nUrl=\"\n", "Config", "Url", "\""},
        ReadCase{"EmptyQuotes", "[Config]\nUrl=\"\"\n", "Config", "Url", ""},
        ReadCase{"EqualsInsideValue", "[Config]\nUrl=a=b\n", "Config", "Url", "a=b"},
        ReadCase{"ZeroBytesInValue", "[Config]\nUrl=a\0b\n"s, "Config", "Url", "a\0b"s}),
    test::CaseLabel());

// LF, CR LF and a lone CR each end a line, even mixed in one text. If CR did not count, the CrOnly
// text would be one long header line and Url would not be found.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, ReadStringTest,
    testing::Values(ReadCase{"Lf", "[Config]\nMin=1\nUrl=a\n", "Config", "Url", "a"},
                    ReadCase{"CrLf", "[Config]\r\nMin=1\r\nUrl=a\r\n", "Config", "Url", "a"},
                    ReadCase{"CrOnly", "[Config]\rMin=1\rUrl=a\r", "Config", "Url", "a"},
                    ReadCase{"Mixed", "[Config]\r\nMin=1\rUrl=a\nMax=2", "Config", "Url", "a"},
                    ReadCase{"NoFinalLineBreak", "[Config]\nUrl=a", "Config", "Url", "a"}),
    test::CaseLabel());

TEST(ReadStringLength, LongValueIsCutAt2047Bytes) {
  const std::string stored(3000, 'v');
  const IniText ini("[Config]\nUrl=" + stored + "\n");
  EXPECT_EQ(ini.ReadString("Config", "Url", ""), stored.substr(0, 2047));
}

// Sits exactly on the limit: 2046 + 1 = 2047 bytes must come back whole, with the distinct last
// byte w still there.
TEST(ReadStringLength, ValueOf2047BytesIsWhole) {
  const std::string stored = std::string(2046, 'v') + "w";
  const IniText ini("[Config]\nUrl=" + stored + "\n");
  EXPECT_EQ(ini.ReadString("Config", "Url", ""), stored);
}

// The stored text is pasted behind "Switch=" in a one-line section, so it must hold no line break,
// which would end the value early.
struct SwitchCase {
  const char* label;
  std::string stored;
  std::optional<bool> expected;  // nullopt: the fallback comes back
};

class ReadBoolTest : public testing::TestWithParam<SwitchCase> {};

// Each value is read with both fallbacks, so a result that merely equals the
// fallback cannot pass for a converted value.
TEST_P(ReadBoolTest, ConvertsOrFallsBack) {
  const SwitchCase& c = GetParam();
  const IniText ini("[Config]\nSwitch=" + c.stored + "\n");
  for (const bool fallback : {false, true}) {
    // Both passes fail on the same source line, so the trace tells which fallback was in use.
    SCOPED_TRACE(fallback ? "fallback true" : "fallback false");
    // For "yes" the expected result follows the fallback, false and then true; for "7" it is true
    // in both passes.
    EXPECT_EQ(ini.ReadBool("Config", "Switch", fallback), c.expected.value_or(fallback));
  }
}

// Any converted number other than zero is true. Decimals may carry a sign and must fit a signed
// 32-bit integer, so 2147483647 converts and 2147483648 falls back; size counts, not length, as
// the thirteen-digit 1 shows. Hex digits take no sign and are read as a 32-bit pattern: $FFFFFFFF
// is true although it exceeds the decimal limit, while $100000000 needs a 33rd bit and falls back.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadBoolTest,
    testing::Values(
        SwitchCase{"One", "1", true}, SwitchCase{"MinusOne", "-1", true},
        SwitchCase{"Seven", "7", true}, SwitchCase{"PlusSeven", "+7", true},
        SwitchCase{"Zero", "0", false}, SwitchCase{"MinusZero", "-0", false},
        SwitchCase{"LeadingZeros", "0000000000001", true},
        SwitchCase{"Int32Max", "2147483647", true}, SwitchCase{"Int32Min", "-2147483648", true},
        SwitchCase{"AboveInt32Max", "2147483648", std::nullopt},
        SwitchCase{"BelowInt32Min", "-2147483649", std::nullopt},
        SwitchCase{"DollarHex", "$1F", true}, SwitchCase{"DollarZero", "$0", false},
        SwitchCase{"ZeroXHex", "0x10", true}, SwitchCase{"ZeroUpperXHex", "0X10", true},
        SwitchCase{"XHex", "x10", true}, SwitchCase{"UpperXHex", "X0", false},
        SwitchCase{"LowerCaseHexDigits", "$ff", true},
        SwitchCase{"EightHexDigitsAsPattern", "$FFFFFFFF", true},
        SwitchCase{"EightHexZeros", "0x00000000", false},
        SwitchCase{"NineHexDigits", "$100000000", std::nullopt},
        SwitchCase{"PrefixWithoutDigits", "$", std::nullopt},
        SwitchCase{"ZeroXWithoutDigits", "0x", std::nullopt},
        SwitchCase{"SignedHex", "-$1", std::nullopt},
        SwitchCase{"BadHexDigit", "$1G", std::nullopt},
        SwitchCase{"BlanksAroundAreDropped", " \t1 ", true},
        SwitchCase{"QuotedNumber", "\"0\"", false}, SwitchCase{"Empty", "", std::nullopt},
        SwitchCase{"Yes", "yes", std::nullopt}, SwitchCase{"True", "true", std::nullopt},
        SwitchCase{"TrailingLetter", "1x", std::nullopt}, SwitchCase{"SignOnly", "-", std::nullopt},
        SwitchCase{"InnerBlank", "1 0", std::nullopt}, SwitchCase{"Fraction", "1.0", std::nullopt}),
    test::CaseLabel());

TEST(ReadBoolMissing, MissingKeyGivesTheFallback) {
  const IniText ini("[Config]\nOther=1\n");
  EXPECT_TRUE(ini.ReadBool("Config", "Switch", true));
  EXPECT_FALSE(ini.ReadBool("Config", "Switch", false));
}

// The section is not part of a row because the test writes to "Config" throughout; before and
// after are the complete text.
struct WriteCase {
  const char* label;
  std::string before;
  std::string key;
  std::string value;
  std::string after;
};

class WriteStringTest : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteStringTest, ChangesOnlyTheKeysLine) {
  const WriteCase& c = GetParam();
  IniText ini(c.before);
  ini.WriteString("Config", c.key, c.value);
  EXPECT_EQ(ini.bytes(), c.after);
}

// The line is rebuilt as key=value: the key's stored spelling and the line's own ending stay,
// while blanks around the key and the equals sign go. With duplicates the first is changed, the
// same one that ReadString finds. A value is cut at its first line break, so "b\n[Evil]\r\nx=1"
// stores just b and cannot add lines or sections.
INSTANTIATE_TEST_SUITE_P(
    Replace, WriteStringTest,
    testing::Values(
        WriteCase{"InPlace", "[Config]\nMin=1\nUrl=a\nMax=2\n", "Url", "b",
                  "[Config]\nMin=1\nUrl=b\nMax=2\n"},
        WriteCase{"KeyKeepsItsSpelling", "[Config]\nurl = a\n", "Url", "b", "[Config]\nurl=b\n"},
        WriteCase{"KeyKeepsItsUpperCaseSpelling", "[config]\n  AUTOUPDATEDKPS = 1 \n",
                  "AutoUpdatedkps", "0", "[config]\nAUTOUPDATEDKPS=0\n"},
        WriteCase{"KeepsItsCrLf", "[Config]\nUrl=a\r\nMin=1\n", "Url", "b",
                  "[Config]\nUrl=b\r\nMin=1\n"},
        WriteCase{"KeepsItsCr", "[Config]\rUrl=a\rMin=1", "Url", "b", "[Config]\rUrl=b\rMin=1"},
        WriteCase{"LastLineWithoutBreak", "[Config]\nUrl=a", "Url", "b", "[Config]\nUrl=b"},
        WriteCase{"EmptyValue", "[Config]\nUrl=a\n", "Url", "", "[Config]\nUrl=\n"},
        WriteCase{"FirstOfDuplicateKeys", "[Config]\nUrl=a\nUrl=c\n", "Url", "b",
                  "[Config]\nUrl=b\nUrl=c\n"},
        WriteCase{"FirstOfDuplicateSections", "[Config]\nUrl=a\n[Config]\nUrl=c\n", "Url", "b",
                  "[Config]\nUrl=b\n[Config]\nUrl=c\n"},
        WriteCase{"ValueStopsAtLineBreak", "[Config]\nUrl=a\n", "Url", "b\n[Evil]\r\nx=1",
                  "[Config]\nUrl=b\n"}),
    test::CaseLabel());

// A new key goes below the section's last key, or below the header if there is none, and copies
// the ending of the line above it. If that line has no ending, it first gets one used elsewhere in
// the text, or CR LF if there is none. KeepsAnEmptyLineAfterCrLf shows why the neighbour decides:
// ending the new line in CR, like "top", would fuse with the following LF into one CR LF and
// swallow the empty line.
INSTANTIATE_TEST_SUITE_P(
    AddKey, WriteStringTest,
    testing::Values(
        WriteCase{"AfterLastKeyBeforeBlankLines", "[Config]\nMin=1\n\n\n[Other]\nx=1\n", "Url", "a",
                  "[Config]\nMin=1\nUrl=a\n\n\n[Other]\nx=1\n"},
        WriteCase{"AfterLastKeyNotAfterComment", "[Config]\nMin=1\n;note\n", "Url", "a",
                  "[Config]\nMin=1\nUrl=a\n;note\n"},
        WriteCase{"RightAfterHeaderOfEmptySection", "[Config]\n\n[Other]\n", "Url", "a",
                  "[Config]\nUrl=a\n\n[Other]\n"},
        WriteCase{"AfterLastLineWithoutBreak", "[Config]\nMin=1", "Url", "a",
                  "[Config]\nMin=1\nUrl=a\n"},
        WriteCase{"AfterHeaderWithoutBreak", "[Config]", "Url", "a", "[Config]\r\nUrl=a\r\n"},
        WriteCase{"UsesFilesCrLf", "[Config]\r\nMin=1\r\n", "Url", "a",
                  "[Config]\r\nMin=1\r\nUrl=a\r\n"},
        WriteCase{"EndsLikeTheLineBeforeIt", "; x\r\n[Config]\nMin=1\n", "Url", "a",
                  "; x\r\n[Config]\nMin=1\nUrl=a\n"},
        WriteCase{"KeepsAnEmptyLineAfterCrLf", "top\r[Config]\r\n\n; c\n", "Url", "x",
                  "top\r[Config]\r\nUrl=x\r\n\n; c\n"},
        WriteCase{"UsesFilesCr", "[Config]\rMin=1\r", "Url", "a", "[Config]\rMin=1\rUrl=a\r"},
        WriteCase{"NotTheCommentedOutKey", "[Config]\n;Url=old\n", "Url", "a",
                  "[Config]\nUrl=a\n;Url=old\n"}),
    test::CaseLabel());

// A missing section is appended at the very end. An unfinished last line must be ended first, or
// the header would become part of "x=1". Text without any line break gets CR LF.
INSTANTIATE_TEST_SUITE_P(
    AddSection, WriteStringTest,
    testing::Values(WriteCase{"NewFileUsesCrLf", "", "Url", "a", "[Config]\r\nUrl=a\r\n"},
                    WriteCase{"AfterFinalLineBreak", "[Other]\nx=1\n", "Url", "a",
                              "[Other]\nx=1\n[Config]\nUrl=a\n"},
                    WriteCase{"AfterMissingFinalLineBreak", "[Other]\r\nx=1", "Url", "a",
                              "[Other]\r\nx=1\r\n[Config]\r\nUrl=a\r\n"},
                    WriteCase{"SingleLineFileGetsCrLf", "; only a comment", "Url", "a",
                              "; only a comment\r\n[Config]\r\nUrl=a\r\n"}),
    test::CaseLabel());

// Takes both write paths: A exists and is replaced, B is absent and is added below it.
TEST(WriteBool, WritesOneOrZero) {
  IniText ini("[Config]\nA=yes\n");
  ini.WriteBool("Config", "A", true);
  ini.WriteBool("Config", "B", false);
  EXPECT_EQ(ini.bytes(), "[Config]\nA=1\nB=0\n");
}

// Input that is not an ini file at all: reading must not fail, and writing must
// keep every byte that was there.
struct JunkCase {
  const char* label;
  std::string bytes;
};

// The counter is an int because a char could not reach 256 and the loop would not end.
std::string EveryByteValue() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

class JunkTest : public testing::TestWithParam<JunkCase> {};

TEST_P(JunkTest, ReadsFallbackAndWriteKeepsEveryByte) {
  const std::string& junk = GetParam().bytes;
  IniText ini(junk);
  EXPECT_EQ(ini.ReadString("Config", "Url", kFallback), kFallback);

  // The first write has to create the section behind the junk and the second has to find it again.
  // A second [Config] would show up below, since only the first one is searched and Min would then
  // be missing.
  ini.WriteString("Config", "Url", "a");
  ini.WriteString("Config", "Min", "1");
  EXPECT_EQ(ini.bytes().substr(0, junk.size()), junk);
  EXPECT_EQ(ini.ReadString("Config", "Url", ""), "a");
  EXPECT_EQ(ini.ReadString("Config", "Min", ""), "1");
}

INSTANTIATE_TEST_SUITE_P(Inputs, JunkTest,
                         testing::Values(JunkCase{"EveryByteValue", EveryByteValue()},
                                         JunkCase{"ZeroBytes", std::string(100, '\0')},
                                         JunkCase{"TenMegabyteLine",
                                                  std::string(10 * 1024 * 1024, 'x')},
                                         JunkCase{"OpenBracketsWithoutClose", "[[[\n[\n=\n=="},
                                         JunkCase{"LoneCrs", "\r\r\r"}),
                         test::CaseLabel());

TEST(JunkInsideSection, KeysAroundJunkStillWork) {
  // The s suffix keeps the bytes behind \0. None of the bytes is a line break, so all 3 MiB form
  // one line between Min and Max, with an equals sign in it.
  const std::string junk = "\x01\xff\0=\x80\x7f"s + std::string(3 * 1024 * 1024, '\xfe');
  const std::string before = "[Config]\nMin=1\n" + junk + "\nMax=2";
  IniText ini(before);
  EXPECT_EQ(ini.ReadString("Config", "Max", ""), "2");

  ini.WriteString("Config", "Min", "7");
  // Url belongs below Max=2, the last key, which has no line break yet and gets one first.
  ini.WriteString("Config", "Url", "a");
  EXPECT_EQ(ini.bytes(), "[Config]\nMin=7\n" + junk + "\nMax=2\nUrl=a\n");
}

}  // namespace
}  // namespace updater
