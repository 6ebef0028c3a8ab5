#pragma once
// The bidding settings as typed into the window: what the add-on's file
// carries, and eight of the values config.ini keeps. The two tables below
// name each field once, for the window, config.ini and the add-on's file.

#include <string>
#include <string_view>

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

// A numeric field: its caption in the window (the label adds a colon), its
// key in config.ini, its key in the add-on's file, the value config.ini gives
// it when the key is missing, and where BidSettings keeps its text.
struct BidNumberField {
  std::string_view caption;
  std::string_view iniKey;
  std::string_view luaKey;
  std::string_view fallback;
  std::string BidSettings::*text;
};

// A switch, with the same; config.ini's key is read as `iniKey` but written as
// `writtenIniKey` (keys match without regard to case).
struct BidSwitchField {
  std::string_view caption;
  std::string_view iniKey;
  std::string_view writtenIniKey;
  std::string_view luaKey;
  bool fallback;
  bool BidSettings::*ticked;
};

// In the order in which the window shows them, config.ini keeps them, the
// export checks them and the add-on's file lists them.
inline constexpr BidNumberField kBidNumberFields[] = {
    {"Min dkps", "Min", "quorvane_min_bid", "0", &BidSettings::minBid},
    {"Max dkps", "Max", "quorvane_max_bid", "9999", &BidSettings::maxBid},
    {"Take", "Take", "takedkps", "0", &BidSettings::take},
    {"Timer", "Timer", "timer", "0", &BidSettings::timer},
    {"TimerBid", "TimerBid", "timerbid", "0", &BidSettings::timerBid},
};

inline constexpr BidSwitchField kBidSwitchFields[] = {
    {"Web dkps", "UseWebDkps", "UseWebDkps", "use_web_dkp", true, &BidSettings::useWebDkps},
    {"Autoupdate dkps", "AutoUpdateDkps", "AutoUpdatedkps", "autoupdate", true,
     &BidSettings::autoUpdateDkps},
    {"Secret Bids", "SecretBids", "SecretBids", "secretbids", false, &BidSettings::secretBids},
};

}  // namespace updater
