#include "refresh/locale_separator.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace updater {
namespace {

// Run by its own ctest entry under a German locale (see CMakeLists.txt).
TEST(SystemLocaleSeparator, CommaLocaleGivesComma) {
  if (std::getenv("UPDATER_EXPECT_COMMA_LOCALE") == nullptr) {
    GTEST_SKIP() << "needs the environment of the comma-locale ctest entry";
  }
  EXPECT_EQ(LocaleDecimalSeparator(), ',');
}

}  // namespace
}  // namespace updater
