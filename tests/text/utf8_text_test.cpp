#include "text/utf8_text.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

// Every byte value: 80 to BF continue a sequence, all others start one (or
// are no UTF-8 at all), so a cut before a continuation byte splits a character.
TEST(IsUtf8Continuation, HoldsForTheBytes80ToBFAlone) {
  for (int value = 0; value < 256; ++value) {
    EXPECT_EQ(IsUtf8Continuation(static_cast<char>(value)), value >= 0x80 && value <= 0xBF)
        << "byte " << value;
  }
}

}  // namespace
}  // namespace updater
