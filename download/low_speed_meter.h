#pragma once
// The low-speed rule of a transfer: it fails when fewer bytes than the limit
// per second have come, on average, over the whole of the last stretch of
// the limit's time. A transfer that receives nothing is the case of 0 bytes per second.
// The clock is the caller's, so the rule can be checked without waiting.

#include <chrono>
#include <cstdint>
#include <deque>

namespace updater {

// The limit of a real download.
inline constexpr std::uint64_t kLowSpeedBytesPerSecond = 1024;
inline constexpr std::chrono::seconds kLowSpeedTime{30};

// A transfer that stays below `bytesPerSecond` on average over `time` fails.
struct LowSpeedLimit {
  std::uint64_t bytesPerSecond = kLowSpeedBytesPerSecond;
  std::chrono::milliseconds time{kLowSpeedTime};
};

class LowSpeedMeter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LowSpeedMeter(const LowSpeedLimit& limit);

  // Begins a measurement at `now` with nothing received.
  void Start(Clock::time_point now);
  void Count(std::uint64_t bytes) { received_ += bytes; }
  // Takes a sample at `now`. True once the transfer has run for at least
  // `time` and the bytes of the last `time` (or a little more, up to the
  // sample before it) stay below the limit.
  bool TooSlow(Clock::time_point now);

 private:
  struct Sample {
    Clock::time_point at;
    std::uint64_t received;
  };

  LowSpeedLimit limit_;
  std::uint64_t received_ = 0;
  std::deque<Sample> samples_;
};

}  // namespace updater
