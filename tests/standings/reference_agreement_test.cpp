// The reader agrees with the reader before it on the fuzz corpus, the
// benchmarks' pages, and pages that put the member links, line breaks and
// zero bytes at every offset of the 64-byte blocks that the scan tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/standings_page.h"
#include "standings/standings_parser.h"
#include "tests/standings/reference_agreement.h"
#include "tests/support/reference_standings_reader.h"

namespace updater {

void ExpectSameAsBefore(std::string_view page) {
  for (const char separator : {'.', ','}) {
    for (const bool allowFloats : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "separator '" << separator << "'" << (allowFloats ? ", floats" : ""));
      const StandingsResult now = ParseStandings(page, separator, allowFloats);
      const StandingsResult before =
          reference::ParseStandingsAsBefore(page, separator, allowFloats);
      EXPECT_EQ(now.rows, before.rows);
      EXPECT_EQ(now.end, before.end);
      EXPECT_EQ(now.stopLine, before.stopLine);
      EXPECT_EQ(now.error, before.error);
    }
  }
}

namespace {

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(ReaderAgreesWithTheReaderBefore, OnTheFuzzCorpus) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(UPDATER_STANDINGS_CORPUS)) {
    SCOPED_TRACE(entry.path().string());
    const std::string input = FileBytes(entry.path());
    // The fuzz target's first byte picks the separator; the rest is the page.
    if (!input.empty()) ExpectSameAsBefore(std::string_view(input).substr(1));
    ++files;
  }
  EXPECT_GT(files, 0) << "no corpus files in " << UPDATER_STANDINGS_CORPUS;
}

TEST(ReaderAgreesWithTheReaderBefore, OnTheBenchmarkPages) {
  ExpectSameAsBefore(bench::StandingsPage(1000));
  ExpectSameAsBefore(bench::LongLineStandingsPage(200));
  ExpectSameAsBefore(bench::DenseStandingsPage(1000));
}

const std::string kMember =
    "<a href=\"viewmember.php?name=Aldric\">\n1\n2\n3\n4\n5\n6\n<td class=\"c\">4.5</td>\n";

// One member and one stop after `offset` bytes that hold `filler`, with the
// given line break throughout.
std::string ShiftedPage(std::size_t offset, char filler, const std::string& lineBreak) {
  std::string page = std::string(offset, filler) + lineBreak + kMember + kMember.substr(0, 40);
  std::string broken;
  for (const char c : page) broken += c == '\n' ? lineBreak : std::string(1, c);
  return broken;
}

TEST(ReaderAgreesWithTheReaderBefore, AtEveryOffsetOfABlock) {
  constexpr std::size_t kOffsets = 3 * 64;
  for (const std::string lineBreak : {"\n", "\r", "\r\n", "\n\r"}) {
    for (std::size_t offset = 0; offset < kOffsets; ++offset) {
      SCOPED_TRACE(testing::Message()
                   << "offset " << offset << ", break " << testing::PrintToString(lineBreak));
      // Long lines before the member, and lines of breaks only.
      ExpectSameAsBefore(ShiftedPage(offset, 'x', lineBreak));
      ExpectSameAsBefore(ShiftedPage(offset, lineBreak[0], lineBreak));
      // Probe bytes of the member link without the link, and a page that ends
      // inside the link.
      ExpectSameAsBefore(ShiftedPage(offset, 'v', lineBreak) + "vxxxxxxb href=\"viewmembe");
    }
  }
}

TEST(ReaderAgreesWithTheReaderBefore, WithAZeroByteAnywhere) {
  for (const std::string lineBreak : {"\n", "\r\n"}) {
    for (std::size_t offset = 0; offset < 64; ++offset) {
      const std::string page = ShiftedPage(offset, 'x', lineBreak);
      for (std::size_t zero = 0; zero < page.size(); ++zero) {
        SCOPED_TRACE(testing::Message() << "offset " << offset << ", zero at " << zero);
        std::string cut = page;
        cut[zero] = '\0';
        ExpectSameAsBefore(cut);
      }
    }
  }
}

}  // namespace
}  // namespace updater
