/*
 * Checks how the bytes of a member's name become UTF-8, both for names taken as they stand and for
 * percent-encoded names from links. Two tables of NameCase pair the input bytes with the exact
 * bytes expected, and one loop runs each table through its function, so a further rule needs just
 * a further row. A sweep over the 256 byte values adds what the tables do not spell out: whatever
 * byte comes in, the result has to be valid UTF-8.
 */
#include "standings/member_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace updater {
namespace {

struct NameCase {
  // Printed when a case fails, as the failing line in the loop is the same for every row.
  const char* what;
  std::string bytes;     // as the page writes them
  std::string expected;  // the UTF-8 the list shows and the file holds
};

// The encoding is judged for the name as a whole: C3 AB alone is kept as UTF-8, but with a stray
// EB after it the same two bytes become two characters, C3 83 and C2 AB. A literal is split where
// the letter after an \x escape would be taken as one more hexadecimal digit, as with 9B followed
// by A.
const std::vector<NameCase> kClassicNames = {
    {"empty", "", ""},
    {"plain ASCII", "Aldric", "Aldric"},
    {"the worked example: ISO 8859-1 Zo\xC3\xAB", "\x5A\x6F\xEB", "\x5A\x6F\xC3\xAB"},
    {"\xC3\x85, \xC3\x98 and \xC3\x9F, which the old table left alone", "\xC5sa \xD8rjan Wei\xDF",
     "\xC3\x85sa \xC3\x98rjan Wei\xC3\x9F"},
    {"every letter of ISO 8859-1's upper half", "\xC0\xFF\xA0\xBF",
     "\xC3\x80\xC3\xBF\xC2\xA0\xC2\xBF"},
    {"Windows-1252 from 80 to 9F", "\x80\x8A\x9F", "\xE2\x82\xAC\xC5\xA0\xC5\xB8"},
    {"the five unassigned 1252 bytes as C1 controls", "\x81\x8D\x8F\x90\x9D",
     "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
    {"UTF-8 is kept: \xC4\x85, whose C4 the old table converted", "\xC4\x85", "\xC4\x85"},
    {"UTF-8 of three and four bytes is kept", "\xE2\x82\xAC\xF0\x9F\x98\x80",
     "\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"one byte that is no UTF-8 makes every high byte a 1252 character", "Zo\xC3\xAB\xEB",
     "Zo\xC3\x83\xC2\xAB\xC3\xAB"},
    {"an overlong form is no UTF-8", "\xC0\x80", "\xC3\x80\xE2\x82\xAC"},
    {"an encoded surrogate is no UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
    {"beyond U+10FFFF is no UTF-8", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
    {"a sequence cut short is no UTF-8", "A\xE2\x82", "A\xC3\xA2\xE2\x80\x9A"},
    {"decimal references", "&#1051;&#1077;&#1074;", "\xD0\x9B\xD0\xB5\xD0\xB2"},
    {"hexadecimal references, either case", "&#x41B;&#X41b;", "\xD0\x9B\xD0\x9B"},
    {"leading zeros", "&#x0000041B;&#0065;",
     "\xD0\x9B"
     "A"},
    {"the last character and one beyond the first plane", "&#1114111;&#x1F600;",
     "\xF4\x8F\xBF\xBF\xF0\x9F\x98\x80"},
    {"the four named references", "&amp;&lt;&gt;&quot;", "&<>\""},
    {"a named reference the rule does not know stays", "O&apos;Neil&nbsp;", "O&apos;Neil&nbsp;"},
    {"a zero, a surrogate or beyond U+10FFFF stays", "&#0;&#xD800;&#xDFFF;&#x110000;&#1114112;",
     "&#0;&#xD800;&#xDFFF;&#x110000;&#1114112;"},
    {"a number too long for any counter stays", "&#99999999999999999999999;",
     "&#99999999999999999999999;"},
    {"no digits, a wrong digit or no ';' stays", "&#;&#x;&#12a;&#x4G;&#65&amp",
     "&#;&#x;&#12a;&#x4G;&#65&amp"},
    {"a reference's own text is not decoded again", "&#38;amp;&amp;lt;", "&amp;&lt;"},
    {"a lone '&' before a reference", "&&amp;", "&&"},
    {"a reference longer than any real one stays", "&#x" + std::string(40, '0') + "41;",
     "&#x" + std::string(40, '0') + "41;"},
    {"8-bit letters and references together", "\xC5sa&#1051;", "\xC3\x85sa\xD0\x9B"},
    {"a reference to a control character is decoded", "A&#10;B", "A\nB"},
};

TEST(ClassicMemberName, FollowsTheNameRule) {
  for (const NameCase& c : kClassicNames)
    EXPECT_EQ(ClassicMemberName(c.bytes), c.expected) << c.what;
}

TEST(ClassicMemberName, GivesValidUtf8ForEveryByte) {
  for (int value = 0; value < 256; ++value) {
    // Built from a length and a byte, as a C string would end at value 0 and leave the name empty.
    const std::string bytes(1, static_cast<char>(value));
    EXPECT_TRUE(IsValidUtf8(ClassicMemberName(bytes))) << "byte " << value;
    // A byte below 80 leaves the C3 AB behind it valid, so it is kept; one from 80 up breaks the
    // UTF-8, and the whole name goes through the Windows-1252 reading.
    EXPECT_TRUE(IsValidUtf8(ClassicMemberName("Zo" + bytes + "\xC3\xAB"))) << "byte " << value;
  }
}

// Names from links that begin "./": escaped for HTML by the site, then
// percent-encoded.
const std::vector<NameCase> kEncodedNames = {
    {"an 8-bit byte", "Zo%EB", "Zo\xC3\xAB"},
    {"a '+' is a blank", "Two+Words", "Two Words"},
    {"an escaped apostrophe", "O%26%23039%3Bbrien", "O'brien"},
    {"an escaped '&'", "Kael%26amp%3Bco", "Kael&co"},
    {"references the site escaped once more",
     "%26amp%3B%231051%3B%26amp%3B%231077%3B%26amp%3B%231074%3B", "\xD0\x9B\xD0\xB5\xD0\xB2"},
    {"a backslash", "Back%5Cslash", "Back\\slash"},
    {"UTF-8 bytes", "%CE%91%ce%b8", "\xCE\x91\xCE\xB8"},
    {"the other escapes", "%26lt%3B%26gt%3B%26quot%3B", "<>\""},
    {"the escaping is undone once, the name rule's references once", "%26amp%3Bamp%3Bamp%3B",
     "&amp;"},
    {"a '%' without two hexadecimal digits stays", "100%+sure%4%G1%", "100% sure%4%G1%"},
    {"%00 stays, as no name holds a zero byte", "A%00B", "A%00B"},
    {"'%2B' is a '+', not a blank", "A%2BB", "A+B"},
    {"a raw 8-bit byte beside an encoded one", "\xC5%EB", "\xC3\x85\xC3\xAB"},
};

// The order of the steps shows in %26amp%3Bamp%3Bamp%3B: percent-decoding gives &amp;amp;amp; then
// undoing the site's escaping gives &amp;amp; and the name rule gives &amp; as expected. A pass
// more or less would change the name.
TEST(EncodedClassicMemberName, UndoesTheEncodingThenFollowsTheNameRule) {
  for (const NameCase& c : kEncodedNames)
    EXPECT_EQ(EncodedClassicMemberName(c.bytes), c.expected) << c.what;
}

}  // namespace
}  // namespace updater
