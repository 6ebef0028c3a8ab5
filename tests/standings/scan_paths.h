#pragma once
// The page reader's cases run on each scan path that the build has (plain
// loops, 16-byte and 32-byte compares): a case puts its path in use and skips,
// saying so, where the processor lacks it.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "standings/scan_kernels.h"
#include "tests/support/case_name.h"

namespace updater::scan_kernels {

inline void PrintTo(Path path, std::ostream* os) { *os << PathName(path); }

}  // namespace updater::scan_kernels

namespace updater::test {

inline std::vector<scan_kernels::Path> BuiltScanPaths() {
  const auto paths = scan_kernels::BuiltPaths();
  return {paths.begin(), paths.end()};
}

inline scan_kernels::Path PathOf(scan_kernels::Path path) { return path; }
template <typename Case>
scan_kernels::Path PathOf(const std::tuple<Case, scan_kernels::Path>& param) {
  return std::get<1>(param);
}

// A suite whose parameter is a path, or a case and a path.
template <typename Param = scan_kernels::Path>
class OnScanPath : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    const scan_kernels::Path path = PathOf(this->GetParam());
    if (!scan_kernels::Use(path))
      GTEST_SKIP() << "the processor cannot run the " << scan_kernels::PathName(path) << " scan";
  }
  void TearDown() override { scan_kernels::Use(scan_kernels::Widest()); }
};

// The name generator for such suites: the path's name, after the case's label.
struct ScanPathName {
  std::string operator()(const ::testing::TestParamInfo<scan_kernels::Path>& info) const {
    return scan_kernels::PathName(info.param);
  }
  template <typename Case>
  std::string operator()(
      const ::testing::TestParamInfo<std::tuple<Case, scan_kernels::Path>>& info) const {
    return TestNameOf(std::get<0>(info.param).label) + "_" +
           scan_kernels::PathName(std::get<1>(info.param));
  }
};

}  // namespace updater::test
