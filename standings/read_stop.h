#pragma once
// How the status line tells of a page read that stopped before the page's end.

#include <cstddef>
#include <string>
#include <string_view>

namespace updater {

// "Page read stopped at line 12: <reason>", the line counted from 1.
inline std::string PageReadStopped(std::size_t line, std::string_view reason) {
  return "Page read stopped at line " + std::to_string(line) + ": " + std::string(reason);
}

}  // namespace updater
