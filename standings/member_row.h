#pragma once
// One row of the member list, as both readers give it and the add-on's file takes it.

#include <string>

namespace updater {

// The name as UTF-8 after the name rule, and the points as number text.
struct MemberRow {
  std::string name;
  std::string points;
  bool operator==(const MemberRow&) const = default;
};

}  // namespace updater
