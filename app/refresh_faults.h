#pragma once
// The values of the window that a refresh cannot use: an address that no
// request can be made of, and a bidding field that is no number. A refresh
// (`updater --export`, a scheduled run) reads the same values from
// config.ini and fails on them, so the window points them out while they are
// typed and before it closes. The checks are the ones the request and the
// export make.

#include <string>
#include <vector>

#include "settings/bid_settings.h"

namespace updater {

struct RefreshFault {
  // The numeric field that is no number; nullptr for the address.
  const BidNumberField* number = nullptr;
  std::string typed;  // the field's bytes
};

// In the order a refresh meets them: the address (it is fetched first), then
// the numeric fields in their table's order.
std::vector<RefreshFault> RefreshFaults(const std::string& url, const BidSettings& bids,
                                        char decimalSeparator);

}  // namespace updater
