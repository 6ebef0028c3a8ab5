// The reader agrees with the reader before it, on each scan path, on the fuzz
// seeds, the benchmarks' pages, and pages that put the member links, line
// breaks and zero bytes at every offset of the 64-byte blocks that the scan
// tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standings/classic_page_reader.h"
#include "testdata/fuzz_seeds.h"
#include "testdata/reference_standings_reader.h"
#include "testdata/standings_page.h"
#include "tests/standings/reference_agreement.h"
#include "tests/standings/scan_paths.h"

namespace updater {

void ExpectSameAsBefore(std::string_view page) {
  for (const char separator : {'.', ','}) {
    for (const bool allowFloats : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "separator '" << separator << "'" << (allowFloats ? ", floats" : ""));
      const PageRead now = ParseStandings(page, separator, allowFloats);
      const PageRead before = reference::ParseStandingsAsBefore(page, separator, allowFloats);
      EXPECT_EQ(now.rows, before.rows);
      EXPECT_EQ(now.stop, before.stop);
      EXPECT_EQ(now.stopLine, before.stopLine);
      EXPECT_EQ(now.detail, before.detail);
    }
  }
}

namespace {

class ReaderAgreesWithTheReaderBefore : public test::OnScanPath<> {};

INSTANTIATE_TEST_SUITE_P(Paths, ReaderAgreesWithTheReaderBefore,
                         ::testing::ValuesIn(test::BuiltScanPaths()), test::ScanPathName());

TEST_P(ReaderAgreesWithTheReaderBefore, OnTheFuzzSeeds) {
  const std::vector<testdata::SeedPage> seeds = testdata::StandingsSeedPages();
  ASSERT_FALSE(seeds.empty());
  for (const testdata::SeedPage& seed : seeds) {
    SCOPED_TRACE(seed.file);
    ExpectSameAsBefore(seed.page);
  }
}

TEST_P(ReaderAgreesWithTheReaderBefore, OnTheBenchmarkPages) {
  ExpectSameAsBefore(testdata::StandingsPage(1000));
  ExpectSameAsBefore(testdata::LongLineStandingsPage(200));
  ExpectSameAsBefore(testdata::DenseStandingsPage(1000));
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

TEST_P(ReaderAgreesWithTheReaderBefore, AtEveryOffsetOfABlock) {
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

TEST_P(ReaderAgreesWithTheReaderBefore, WithAZeroByteAnywhere) {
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
