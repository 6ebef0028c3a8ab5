/*
 * Finds a field by its name and colon at the start of a line and returns its number.
 */
#include "bench/process_memory.h"

#include <fstream>
#include <string>

namespace updater::bench {

long ProcessStatusKb(std::string_view field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ':';
  for (std::string line; std::getline(status, line);) {
    // stol skips the blanks before the number and stops at the unit.
    if (line.starts_with(prefix)) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

}  // namespace updater::bench
