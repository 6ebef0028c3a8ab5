// Each scan path's kernels against what they stand for, byte by byte: the
// line break rule of line_breaks.h for the line walk, the two probe bytes for
// the search.

#include "standings/scan_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "standings/byte_masks.h"
#include "tests/standings/scan_paths.h"
#include "text/line_breaks.h"

namespace updater {
namespace scan_kernels {

bool operator==(const PairBlock& a, const PairBlock& b) {
  return a.pos == b.pos && a.pairs == b.pairs && a.zeros == b.zeros;
}
void PrintTo(const PairBlock& block, std::ostream* os) {
  *os << "{" << block.pos << ", 0x" << std::hex << block.pairs << ", 0x" << block.zeros << std::dec
      << "}";
}

}  // namespace scan_kernels

namespace {

using byte_masks::kBlock;
using byte_masks::kReach;
using scan_kernels::PairBlock;

constexpr std::size_t kBlocks = 6;
// Positions as the kernels report them start here, not at 0.
constexpr std::size_t kStart = 1000;

// kBlocks blocks of bytes drawn from `alphabet`, and the kReach bytes after
// them that the kernels read.
std::string RandomBlocks(std::string_view alphabet, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string bytes(kBlocks * kBlock + kReach, ' ');
  for (char& byte : bytes) byte = alphabet[pick(random)];
  return bytes;
}

// Alphabets with and without zero bytes, with many or few of the bytes looked for.
const std::vector<std::string> kBreakAlphabets = {"\n\r\n\ra", "\n\rabcdefghijklmn",
                                                  std::string("\n\r\n\rabcdefghijk\0", 17)};
const std::vector<std::string> kPairAlphabets = {"vbxxxxxx", "vbxxxxxxxxxxxxxxxxxx",
                                                 std::string("vbxxxxxxxxxxxxx\0", 16)};

class ScanKernels : public test::OnScanPath<> {};

INSTANTIATE_TEST_SUITE_P(Paths, ScanKernels, ::testing::ValuesIn(test::BuiltScanPaths()),
                         test::ScanPathName());

// The break ends and zeros among the blocks, up to the first zero, and the
// most `count`.
std::vector<std::size_t> BreakEndsByRule(const std::string& bytes, std::size_t count) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < kBlocks * kBlock && ends.size() < count; ++i) {
    if (bytes[i] == '\0' || line_breaks::EndsBreak(bytes[i], bytes[i + 1]))
      ends.push_back(kStart + i);
    if (bytes[i] == '\0') break;
  }
  return ends;
}

TEST_P(ScanKernels, WalkToTheBreakEndsThatTheRuleGives) {
  for (const std::string& alphabet : kBreakAlphabets) {
    for (unsigned seed = 0; seed < 40; ++seed) {
      for (const std::size_t count : {std::size_t{1}, std::size_t{7}, kBlocks * kBlock + 1}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ", count " << count);
        const std::string bytes = RandomBlocks(alphabet, seed);
        const std::vector<std::size_t> expected = BreakEndsByRule(bytes, count);
        std::vector<std::size_t> ends(count);
        std::size_t pos = kStart;
        const std::size_t written = scan_kernels::Current().breakEnds(
            bytes.data(), pos, kStart + kBlocks * kBlock, count, ends.data());
        ends.resize(written);
        EXPECT_EQ(ends, expected);
        const bool stoppedAtTheLimit = written < count && bytes.find('\0') >= kBlocks * kBlock;
        if (stoppedAtTheLimit) {
          EXPECT_EQ(pos, kStart + kBlocks * kBlock);
        }
      }
    }
  }
}

constexpr scan_kernels::Probes kProbes{6, 'v', 13, 'b'};

// The blocks with pairs of kProbes or zeros, as the search reports them.
std::vector<PairBlock> PairBlocksByRule(const std::string& bytes) {
  std::vector<PairBlock> blocks;
  for (std::size_t block = 0; block < kBlocks * kBlock; block += kBlock) {
    PairBlock found{kStart + block, 0, 0};
    for (std::size_t i = 0; i < kBlock; ++i) {
      const char* at = bytes.data() + block + i;
      if (at[kProbes.firstOffset] == kProbes.first && at[kProbes.secondOffset] == kProbes.second)
        found.pairs |= std::uint64_t{1} << i;
      if (*at == '\0') found.zeros |= std::uint64_t{1} << i;
    }
    if (found.pairs != 0 || found.zeros != 0) blocks.push_back(found);
  }
  return blocks;
}

TEST_P(ScanKernels, StopAtTheBlocksWithBothProbesOrAZero) {
  for (const std::string& alphabet : kPairAlphabets) {
    for (unsigned seed = 0; seed < 40; ++seed) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed);
      const std::string bytes = RandomBlocks(alphabet, seed);
      constexpr std::size_t kLimit = kStart + kBlocks * kBlock;
      std::vector<PairBlock> blocks;
      for (std::size_t pos = kStart; pos < kLimit; pos += kBlock) {
        const PairBlock block = scan_kernels::Current().nextPairBlock(bytes.data() + (pos - kStart),
                                                                      pos, kLimit, kProbes);
        pos = block.pos;
        if (pos >= kLimit) {
          EXPECT_EQ(block, (PairBlock{kLimit, 0, 0}));
          break;
        }
        blocks.push_back(block);
      }
      EXPECT_EQ(blocks, PairBlocksByRule(bytes));
    }
  }
}

TEST(ScanPaths, OnlyThoseOfTheBuildCanBeUsed) {
  const auto built = scan_kernels::BuiltPaths();
  for (const auto path : {scan_kernels::Path::kPlain, scan_kernels::Path::kSse2,
                          scan_kernels::Path::kNeon, scan_kernels::Path::kAvx2}) {
    if (std::find(built.begin(), built.end(), path) != built.end()) continue;
    const scan_kernels::Kernels* before = &scan_kernels::Current();
    EXPECT_FALSE(scan_kernels::Use(path)) << scan_kernels::PathName(path);
    EXPECT_EQ(&scan_kernels::Current(), before);
  }
}

}  // namespace
}  // namespace updater
