#include "standings/member_fields.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace updater {
namespace {

// The fields are found by compares over spans of 16 and 64 bytes, the last
// span of a line ending at the line's end. Each field is put at every offset
// from the line's start up to past two blocks, followed by more text or by
// the line's end, so that it falls in every place of a span and of the last one.
constexpr std::size_t kMaxLead = 140;

// Bytes before the field: decoys that share the key's first and last bytes
// or its first four, but never the key.
std::string Lead(std::size_t size, std::string_view decoy) {
  std::string lead;
  while (lead.size() < size) lead += decoy;
  lead.resize(size);
  return lead;
}

// The line's bytes in a buffer of exactly their size, so that the address
// sanitizer sees a read past the line.
class ExactLine {
 public:
  explicit ExactLine(const std::string& text) : bytes_(text.begin(), text.end()) {}
  std::string_view View() const { return {bytes_.data(), bytes_.size()}; }

 private:
  std::vector<char> bytes_;
};

TEST(ReadName, FindsTheNameAtAnyOffsetAndLength) {
  struct Case {
    std::string raw;       // as the page writes it
    std::string expected;  // as read
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"A", "A"},
      {"Zorvakmar12345", "Zorvakmar12345"},
      {"Zorvakmar123456", "Zorvakmar123456"},    // the string's own room, full
      {"Zorvakmar1234567", "Zorvakmar1234567"},  // one byte more than it
      {std::string(40, 'n'), std::string(40, 'n')},
      {"Zorvakmar12345\xE9", "Zorvakmar12345\xC3\xA9"},    // a letter in a chunk's last byte
      {"Zorvakmar123456\xE9", "Zorvakmar123456\xC3\xA9"},  // ... and in the next chunk
      {"\xC5ke", "\xC3\x85ke"},
      {"\xE9", "\xC3\xA9"},
      {"\xE9\xC5\xFCz", "\xC3\xA9\xC3\x85\xC3\xBCz"},
      {"Zorvakmar1234\xE9\xE9", "Zorvakmar1234\xC3\xA9\xC3\xA9"},  // more than the room
      {"Zo\xC3\xAB", "Zo\xC3\xAB"},                                // already UTF-8
      {"&#1051;&#1077;&#1074;", "\xD0\x9B\xD0\xB5\xD0\xB2"},
      {"Zorvakmar12345&amp;", "Zorvakmar12345&"},   // a reference in a chunk's last byte
      {"Zorvakmar123456&lt;", "Zorvakmar123456<"},  // ... and in the next chunk
  };
  for (const Case& c : cases) {
    for (std::size_t lead = 0; lead <= kMaxLead; ++lead) {
      const std::string start = Lead(lead, "nome=nam=") + "name=" + c.raw;
      // The quote, a high byte after it that is no part of the name, and more
      // fields; or the line's end.
      for (const std::string& line : {start + "\">\xE9</a>" + std::string(20, 'x'), start}) {
        EXPECT_EQ(ReadName(ExactLine(line).View()), c.expected)
            << "name " << c.raw << " after " << lead << " bytes, line of " << line.size();
      }
    }
  }
}

TEST(ReadName, TakesTheFirstKeyAndNothingWithoutOne) {
  EXPECT_EQ(ReadName(ExactLine("name=first\" name=second\"").View()), "first");
  EXPECT_EQ(ReadName(ExactLine("name=").View()), "");
  for (std::size_t lead = 0; lead <= kMaxLead; ++lead) {
    EXPECT_EQ(ReadName(ExactLine(Lead(lead, "nome=nam=") + "nam").View()), "") << lead;
  }
}

TEST(ReadPointsField, FindsClassAndPointsAtAnyOffsetAndLength) {
  struct Case {
    std::string classValue;
    std::string points;
  };
  const std::vector<Case> cases = {
      {"positive", "-1234.56"},    {"", "12"}, {"p", ""}, {"negative", std::string(30, '7')},
      {std::string(20, 'c'), "1"},
  };
  for (const Case& c : cases) {
    for (std::size_t lead = 0; lead <= kMaxLead; ++lead) {
      const std::string start =
          Lead(lead, "cl=ss=classy=<\"") + "class=\"" + c.classValue + "\">" + c.points;
      for (const std::string& line : {start + "</td><td class=\"x\">9</td>", start}) {
        const ExactLine exact(line);
        const PointsField field = ReadPointsField(exact.View());
        EXPECT_EQ(field.hasClass, !c.classValue.empty()) << line;
        EXPECT_EQ(field.points, c.points) << line;
      }
    }
  }
}

TEST(ReadPointsField, StopsAtTheLineEnd) {
  struct Case {
    std::string line;
    bool hasClass;
    std::string points;
  };
  for (const Case& c : std::vector<Case>{{"class=", false, ""},
                                         {"class=\"", false, ""},
                                         {"class=\"positive", true, ""},
                                         {"class=\"positive\"", true, ""},
                                         {"class=\"positive\">", true, ""},
                                         {"class=\"positive\">12", true, "12"},
                                         {"no key here at all, none", false, ""}}) {
    for (std::size_t lead = 0; lead <= kMaxLead; lead += 7) {
      const std::string line = Lead(lead, "c=lass=") + c.line;
      const ExactLine exact(line);
      const PointsField field = ReadPointsField(exact.View());
      EXPECT_EQ(field.hasClass, c.hasClass) << line;
      EXPECT_EQ(field.points, c.points) << line;
    }
  }
}

TEST(ReadName, DecodesAnEncodedName) {
  constexpr NameForm kEncoded = NameForm::kEncoded;
  EXPECT_EQ(
      ReadName(ExactLine("<a href=\"./viewmember.php?s=&amp;name=Two+Words\">x").View(), kEncoded),
      "Two Words");
  EXPECT_EQ(ReadName(ExactLine("name=Zo%EB").View(), kEncoded), "Zo\xC3\xAB");
  EXPECT_EQ(ReadName(ExactLine("nam=Zo%EB").View(), kEncoded), "");
}

TEST(ReadablePoints, TakesOutTheCommasOfAWellFormedGroupingOnly) {
  struct Case {
    std::string points;
    char separator;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"1,010.50", '.', "1010.50"},
      {"1,010.50", ',', "1010,50"},
      {"-1,200", '.', "-1200"},
      {"+1,200", '.', "+1200"},
      {"12,345,678.25", '.', "12345678.25"},
      {"123,456", ',', "123456"},
      {"  1,000e3 ", '.', "  1000e3 "},
      {"152.50", ',', "152,50"},
      // Anything else keeps its commas, and its read goes as it always went.
      {"1,5", ',', "1,5"},
      {"1,5", '.', "1,5"},
      {"1234,567", '.', "1234,567"},
      {"1,0100", '.', "1,0100"},
      {"1,01", '.', "1,01"},
      {"1,,000", '.', "1,,000"},
      {",100", '.', ",100"},
      {"1,000,", '.', "1,000,"},
      {"1,000.5,3", '.', "1,000.5,3"},
      {"1,000,00", '.', "1,000,00"},
      {"x1,000", '.', "x1,000"},
      {"--1,000", '.', "--1,000"},
      {"1.000,5", '.', "1.000,5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadablePoints(c.points, c.separator), c.expected) << c.points;
}

}  // namespace
}  // namespace updater
