#pragma once
// The bidding settings as typed into the window: what the add-on's file
// carries, and eight of the values config.ini keeps.

#include <string>

namespace updater {

struct BidSettings {
  std::string minBid;           // Edit2
  std::string maxBid;           // Edit3
  std::string take;             // Edit4
  std::string timer;            // Edit5
  std::string timerBid;         // Edit6
  bool useWebDkps = false;      // CheckBox2
  bool autoUpdateDkps = false;  // CheckBox3
  bool secretBids = false;      // CheckBox4
  bool operator==(const BidSettings&) const = default;
};

}  // namespace updater
