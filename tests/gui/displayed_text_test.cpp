// How kept bytes are shown: UTF-8 where the bytes are valid UTF-8, each other
// byte as its Windows-1252 character, on every platform.

#include <gtest/gtest.h>

#include <QString>
#include <string_view>

#include "refresh/displayed_text.h"

namespace updater {
namespace {

// Runs Decoded over a table of byte strings and compares each result with the UTF-16 text that
// should be shown. A row holds a label, the bytes and the expected text. The loop uses EXPECT and
// prints the label, so a failing row names itself and the rows after it still run.
struct DecodingCase {
  const char* what;
  std::string_view bytes;
  std::u16string_view shown;
};

TEST(DisplayedTextTest, ValidUtf8ShowsDecodedAndEveryOtherByteAsItsCodePageCharacter) {
  using namespace std::string_view_literals;
  // The sv suffix keeps a literal's full length, so the NUL row reaches Decoded as three bytes;
  // its expected text needs the explicit 3, since a view made from a bare pointer ends at the NUL.
  // "\x98" and "A" are separate literals because A would otherwise be read as a further hex digit.
  const DecodingCase cases[] = {
      {"ASCII", "Aldric 152"sv, u"Aldric 152"},
      {"empty", ""sv, u""},
      {"a NUL byte stays a character", "a\0b"sv, std::u16string_view(u"a\0b", 3)},
      {"accented UTF-8", "Zo\xC3\xAB Thandr\xC3\xA9l"sv, u"Zo\u00EB Thandr\u00E9l"},
      {"three- and four-byte UTF-8", "\xE2\x82\xAC \xF0\x9F\x98\x80"sv, u"\u20AC \U0001F600"},
      {"a lone high byte", "\xC5se"sv, u"\u00C5se"},
      {"ISO 8859-1 text", "\xE9t\xE9 \xFF"sv, u"\u00E9t\u00E9 \u00FF"},
      {"the code page's own 80 to 9F", "\x80\x8A\x93\x94\x9F"sv, u"\u20AC\u0160\u201C\u201D\u0178"},
      {"unassigned code page bytes", "\x81\x8D\x8F\x90\x9D"sv, u"\u0081\u008D\u008F\u0090\u009D"},
      {"a lone continuation byte", "\xA9 2026"sv, u"\u00A9 2026"},
      {"a sequence cut by the end", "ab\xE2\x82"sv, u"ab\u00E2\u201A"},
      {"a sequence cut by an ASCII byte",
       "\xF0\x9F\x98"
       "A"sv,
       u"\u00F0\u0178\u02DCA"},
      {"a lead byte followed by a lead byte", "\xC3\xC3\xA9"sv, u"\u00C3\u00E9"},
      {"overlong two-byte form", "\xC0\xAF\xC1\xBF"sv, u"\u00C0\u00AF\u00C1\u00BF"},
      {"overlong three-byte form", "\xE0\x80\xAF"sv, u"\u00E0\u20AC\u00AF"},
      {"overlong four-byte form", "\xF0\x8F\xBF\xBF"sv, u"\u00F0\u008F\u00BF\u00BF"},
      {"a surrogate", "\xED\xA0\x80"sv, u"\u00ED\u00A0\u20AC"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"sv, u"\u00F4\u0090\u20AC\u20AC"},
      {"the highest code points stay", "\xED\x9F\xBF\xF4\x8F\xBF\xBF"sv, u"\uD7FF\U0010FFFF"},
      {"bytes that never start a sequence", "\xF5\xFE"sv, u"\u00F5\u00FE"},
      {"mixed runs", "Zo\xC3\xAB, \xC5sa, Zo\xEB\xE2\x82\xAC"sv,
       u"Zo\u00EB, \u00C5sa, Zo\u00EB\u20AC"},
  };
  for (const DecodingCase& c : cases) {
    // The size is passed because fromUtf16 without one stops at the first NUL, which would cut the
    // "a\0b" row to one character.
    const QString expected =
        QString::fromUtf16(c.shown.data(), static_cast<qsizetype>(c.shown.size()));
    EXPECT_EQ(Decoded(c.bytes), expected) << c.what;
  }
}

}  // namespace
}  // namespace updater
