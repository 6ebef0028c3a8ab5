// How a line too long to lay out shows in the window: its beginning and end
// around the count of the bytes left out, never a split character.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "refresh/shown_line.h"

namespace updater {
namespace {

const std::string kLeftOut = " \xE2\x80\xA6 ";  // " … "

std::string Note(std::size_t bytes) {
  return kLeftOut + std::to_string(bytes) + " bytes not shown" + kLeftOut;
}

struct ShownCase {
  const char* what;
  std::string line;
  std::string shown;
};

TEST(ShownLineTest, ALineTooLongShowsItsBeginningAndEndAroundTheBytesLeftOut) {
  const std::string head(256, 'h');
  const std::string tail(128, 't');
  const std::string e = "\xC3\xA9";         // é, two bytes
  const std::string euro = "\xE2\x82\xAC";  // €, three bytes
  const ShownCase cases[] = {
      {"empty", "", ""},
      {"the longest line shown whole", std::string(kLongestShownLine, 'x'),
       std::string(kLongestShownLine, 'x')},
      {"one byte longer", head + std::string(129, 'm') + tail, head + Note(129) + tail},
      {"a megabyte", head + std::string(1 << 20, 'm') + tail, head + Note(1 << 20) + tail},
      {"the head's cut inside a character ends before it",
       head.substr(1) + e + std::string(400, 'm') + tail, head.substr(1) + Note(402) + tail},
      {"the tail's cut inside a character begins after it",
       head + std::string(400, 'm') + euro + tail.substr(1), head + Note(403) + tail.substr(1)},
      {"8-bit bytes that are no UTF-8 are cut where they lie",
       head + std::string(400, '\xE9') + std::string(128, '\xFC'),
       head + Note(400) + std::string(128, '\xFC')},
  };
  for (const ShownCase& c : cases) EXPECT_EQ(ShownLine(c.line), c.shown) << c.what;
}

TEST(ShownLineTest, EachLineOfATextShowsOnItsOwnWithItsLineEnd) {
  const std::string longLine =
      std::string(256, 'h') + std::string(1000, 'm') + std::string(128, 't');
  const std::string shownLong = std::string(256, 'h') + Note(1000) + std::string(128, 't');
  EXPECT_EQ(ShownLines("a\r\n" + longLine + "\r\nb\n\n" + longLine),
            "a\r\n" + shownLong + "\r\nb\n\n" + shownLong);
  EXPECT_EQ(ShownLines("short\r\nlines\r\n"), "short\r\nlines\r\n");
}

}  // namespace
}  // namespace updater
