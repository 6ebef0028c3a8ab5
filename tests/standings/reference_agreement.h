#pragma once
// Checks that the product's reader reads a page as the reader before it did.

#include <string_view>

namespace updater {

// Both readers on `page`, with both decimal separators and in both number
// modes: the same rows and the same end, stop line and message.
void ExpectSameAsBefore(std::string_view page);

}  // namespace updater
