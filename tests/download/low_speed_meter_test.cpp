/*
 * Feeds a LowSpeedMeter made-up byte counts at made-up times and checks after each one whether it
 * calls the transfer too slow. One meter lives through a whole case, so each answer rests on the
 * earlier samples too. The times are offsets from a fixed start that is handed to Start and
 * TooSlow, so no case waits for a real 30 s.
 */
#include "download/low_speed_meter.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/case_name.h"

namespace updater {
namespace {

using std::chrono::milliseconds;

struct Sample {
  int atMs;             // since the start
  std::uint64_t bytes;  // received since the sample before
  bool tooSlow;
};

struct MeterCase {
  const char* label;
  std::vector<Sample> samples;
};

class LowSpeedMeterTest : public ::testing::TestWithParam<MeterCase> {};

// 1,024 bytes per second over 30 s: at least 30,720 bytes in any 30 s.
TEST_P(LowSpeedMeterTest, FailsOnlyBelowTheLimitOverTheWholeTime) {
  LowSpeedMeter meter({.bytesPerSecond = 1024, .time = milliseconds(30'000)});
  const LowSpeedMeter::Clock::time_point start{};
  meter.Start(start);
  for (const Sample& sample : GetParam().samples) {
    // Counted before the question, so that a sample's bytes belong to the time that ends at its
    // own atMs.
    meter.Count(sample.bytes);
    EXPECT_EQ(meter.TooSlow(start + milliseconds(sample.atMs)), sample.tooSlow)
        << "at " << sample.atMs << " ms";
  }
}

// Old bytes must stop counting: a million at 1 s still covers 0 to 30 s, but at 31 s only the time
// from 1 s on counts, and that holds nothing. In the last case, 60 s looks back on 100 + 100 + 100
// = 300 bytes, far below 30,720.
INSTANTIATE_TEST_SUITE_P(
    Transfers, LowSpeedMeterTest,
    ::testing::Values(
        MeterCase{"IdleFailsOnceTheTimeHasPassed",
                  {{5000, 0, false}, {29'999, 0, false}, {30'000, 0, true}}},
        MeterCase{"ExactlyTheLimitHolds", {{15'000, 15'360, false}, {30'000, 15'360, false}}},
        MeterCase{"OneByteShortFails", {{15'000, 15'360, false}, {30'000, 15'359, true}}},
        MeterCase{"AFastStartDoesNotCoverTheIdleTimeAfterIt",
                  {{1000, 1'000'000, false}, {30'000, 0, false}, {31'000, 0, true}}},
        MeterCase{"ASlowDripFails",
                  {{5000, 1, false},
                   {10'000, 1, false},
                   {15'000, 1, false},
                   {20'000, 1, false},
                   {25'000, 1, false},
                   {30'000, 1, true}}},
        MeterCase{"ASteadyTransferHolds",
                  {{5000, 6000, false},
                   {10'000, 6000, false},
                   {30'000, 24'000, false},
                   {60'000, 36'000, false},
                   {90'000, 31'000, false}}},
        MeterCase{"ATransferThatSlowsDownFails",
                  {{10'000, 100'000, false},
                   {20'000, 100'000, false},
                   {30'000, 100'000, false},
                   {40'000, 100, false},
                   {50'000, 100, false},
                   {60'000, 100, true}}}),
    test::CaseLabel());

}  // namespace
}  // namespace updater
