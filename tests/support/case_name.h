#pragma once
// Names the cases of a parameterised suite after their labels, so a test reads
// "Suite.Test/Label" rather than the bytes of its case.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace updater::test {

// `label` as a GoogleTest name, which allows only letters, digits and '_':
// every other byte becomes '_'.
inline std::string TestNameOf(std::string_view label) {
  std::string name(label);
  for (char& c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!allowed) c = '_';
  }
  return name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for cases with a `label`.
struct CaseLabel {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return TestNameOf(info.param.label);
  }
};

}  // namespace updater::test
