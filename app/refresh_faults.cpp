/*
 * Gathers what a refresh would fail on; an empty result means that neither check objects.
 */
#include "app/refresh_faults.h"

#include <variant>

#include "download/http_url.h"
#include "export/lua_export.h"

namespace updater {

std::vector<RefreshFault> RefreshFaults(const std::string& url, const BidSettings& bids,
                                        char decimalSeparator) {
  std::vector<RefreshFault> faults;
  if (std::holds_alternative<AddressFault>(SplitHttpAddress(url))) faults.push_back({nullptr, url});
  // By reference, as the fault keeps the address of the table's entry, not of a loop copy.
  for (const BidNumberField& field : kBidNumberFields) {
    if (!IsBidNumber(bids.*field.text, decimalSeparator))
      faults.push_back({&field, bids.*field.text});
  }
  return faults;
}

}  // namespace updater
