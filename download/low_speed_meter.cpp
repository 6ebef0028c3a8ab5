#include "download/low_speed_meter.h"

namespace updater {

LowSpeedMeter::LowSpeedMeter(const LowSpeedLimit& limit) : limit_(limit) {}

void LowSpeedMeter::Start(Clock::time_point now) {
  received_ = 0;
  samples_.assign(1, {now, 0});
}

bool LowSpeedMeter::TooSlow(Clock::time_point now) {
  const Clock::time_point windowStart = now - limit_.time;
  // Keeps the newest sample at or before the window's start as its baseline.
  while (samples_.size() >= 2 && samples_[1].at <= windowStart) samples_.pop_front();
  samples_.push_back({now, received_});
  const Sample& baseline = samples_.front();
  if (baseline.at > windowStart) return false;
  const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(now - baseline.at);
  // bytes / seconds < limit, kept in whole numbers.
  return (received_ - baseline.received) * 1000 <
         limit_.bytesPerSecond * static_cast<std::uint64_t>(span.count());
}

}  // namespace updater
