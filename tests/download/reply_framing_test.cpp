// The framing a reply's Content-Length and Transfer-Encoding fields give, at
// each boundary of what RFC 9112 section 6 lets through.

#include "download/reply_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/reply_limits.h"
#include "tests/support/case_name.h"

namespace updater {
namespace {

// The defaults describe a reply with no usable framing, so a row for a fault stops after it and
// still demands that neither chunked nor a length is reported.
struct FramingCase {
  const char* label;
  // One entry is one field line; a comma inside an entry makes a list within that line. Both {"42,
  // 42,42"} and {"42", "042"} must come out as the single length 42.
  std::vector<std::string> lengths;  // Content-Length fields, in order
  std::vector<std::string> codings;  // Transfer-Encoding fields, in order
  // The 0 or 1 after "HTTP/1.". It decides cases: "chunked" frames a 1.1 reply but is a fault in a
  // 1.0 reply, even beside a valid length.
  int httpMinor;
  ReplyFault fault;
  bool chunked = false;
  // Empty together with no fault and no chunked means that the body runs until the connection
  // closes.
  std::optional<std::uint64_t> contentLength = std::nullopt;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the struct's
// raw bytes.
void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.label; }

class FramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(FramingTest, GivesTheBodysEndOrWhyItIsUnknown) {
  const FramingCase& c = GetParam();
  FramingFields fields;
  // Lengths go in first, whatever the reply's own order, and the verdict is read only after
  // Resolve. A bad length therefore must not settle the matter early: "-5" and "x" are overridden
  // by a later "chunked".
  for (const std::string& value : c.lengths) fields.AddContentLength(value);
  for (const std::string& value : c.codings) fields.AddTransferEncoding(value);
  const BodyFraming framing = fields.Resolve(c.httpMinor);
  EXPECT_EQ(framing.fault, c.fault);
  EXPECT_EQ(framing.chunked, c.chunked);
  EXPECT_EQ(framing.contentLength, c.contentLength);
}

// InvalidTransferCoding marks a malformed or forbidden use of the field, such as "chunked" twice;
// UnreadableCoding marks a well-formed coding other than "chunked", such as "gzip".
constexpr auto kNone = ReplyFault::None;
constexpr auto kInvalidLength = ReplyFault::InvalidLength;
constexpr auto kConflicting = ReplyFault::ConflictingLength;
constexpr auto kInvalidCoding = ReplyFault::InvalidTransferCoding;
constexpr auto kUnreadable = ReplyFault::UnreadableCoding;

// Empty list elements are a fault in a length ("42,") but are skipped around a coding (", chunked
// ,"). An unreadable coding does not fall back to a length: "gzip" with length 10 stays a fault.
INSTANTIATE_TEST_SUITE_P(
    Fields, FramingTest,
    ::testing::Values(
        FramingCase{"NoFieldsFrameByTheClose", {}, {}, 1, kNone},
        FramingCase{"Digits", {"42"}, {}, 1, kNone, false, 42},
        FramingCase{"LeadingZeros", {"0042"}, {}, 1, kNone, false, 42},
        FramingCase{"Zero", {"0"}, {}, 0, kNone, false, 0},
        FramingCase{"BeyondTheCapIsTheCap",
                    {"99999999999999999999999"},
                    {},
                    1,
                    kNone,
                    false,
                    kReplyNumberCap},
        FramingCase{"PlusSign", {"+42"}, {}, 1, kInvalidLength},
        FramingCase{"MinusSign", {"-5"}, {}, 1, kInvalidLength},
        FramingCase{"Exponent", {"1e3"}, {}, 1, kInvalidLength},
        FramingCase{"InnerBlank", {"4 2"}, {}, 1, kInvalidLength},
        FramingCase{"Empty", {""}, {}, 1, kInvalidLength},
        FramingCase{"EmptyListElement", {"42, ,42"}, {}, 1, kInvalidLength},
        FramingCase{"TrailingComma", {"42,"}, {}, 1, kInvalidLength},
        FramingCase{"EqualListIsOneLength", {"42, 42,42"}, {}, 1, kNone, false, 42},
        FramingCase{"EqualFieldsAreOneLength", {"42", "042"}, {}, 1, kNone, false, 42},
        FramingCase{"DifferingList", {"5000, 10000"}, {}, 1, kConflicting},
        FramingCase{"DifferingFields", {"5", "6"}, {}, 1, kConflicting},
        FramingCase{"InvalidBeforeAValidField", {"x", "5"}, {}, 1, kInvalidLength},
        FramingCase{"Chunked", {}, {"chunked"}, 1, kNone, true},
        FramingCase{"ChunkedInAnyCase", {}, {"ChUnKeD"}, 1, kNone, true},
        FramingCase{"ChunkedAmidEmptyElements", {}, {", chunked ,"}, 1, kNone, true},
        FramingCase{"ChunkedOverridesALength", {"3"}, {"chunked"}, 1, kNone, true},
        FramingCase{"ChunkedOverridesAnInvalidLength", {"-5", "x"}, {"chunked"}, 1, kNone, true},
        FramingCase{"ChunkedInAnHttp10Reply", {"5"}, {"chunked"}, 0, kInvalidCoding},
        FramingCase{"ChunkedTwice", {}, {"chunked, chunked"}, 1, kInvalidCoding},
        FramingCase{"ChunkedTwiceInTwoFields", {}, {"chunked", "chunked"}, 1, kInvalidCoding},
        FramingCase{"NoCoding", {}, {""}, 1, kInvalidCoding},
        FramingCase{"NotAToken", {}, {"chun\"ked"}, 1, kInvalidCoding},
        FramingCase{"GzipBeforeChunked", {}, {"gzip, chunked"}, 1, kUnreadable},
        FramingCase{"GzipInAFieldBeforeChunked", {"10"}, {"gzip", "chunked"}, 1, kUnreadable},
        FramingCase{"ChunkedNotLast", {}, {"chunked, gzip"}, 1, kUnreadable},
        FramingCase{"GzipAlone", {"10"}, {"gzip"}, 1, kUnreadable},
        FramingCase{"IdentityIsNoCodingOfHttp11", {}, {"identity"}, 1, kUnreadable}),
    test::CaseLabel());

}  // namespace
}  // namespace updater
