#include "download/reply_framing.h"

#include <algorithm>

#include "download/reply_limits.h"
#include "text/ascii_text.h"

namespace updater {
namespace {

using ascii::EqualNoCase;
using ascii::IsDigit;
using ascii::TrimBlanks;

// Calls `element` with each element of a comma-separated field value, the
// blanks around it dropped.
template <typename Element>
void ForEachListElement(std::string_view value, Element element) {
  while (true) {
    const std::size_t comma = value.find(',');
    element(TrimBlanks(value.substr(0, comma)));
    if (comma == std::string_view::npos) return;
    value.remove_prefix(comma + 1);
  }
}

// 1*DIGIT as a number, capped; nothing for any other text.
std::optional<std::uint64_t> ParseLength(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text)
    value = std::min(kReplyNumberCap, value * 10 + static_cast<std::uint64_t>(c - '0'));
  return value;
}

// The characters of a token (RFC 9110 section 5.6.2).
bool IsTokenChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

}  // namespace

void FramingFields::AddContentLength(std::string_view value) {
  ForEachListElement(value, [&](std::string_view element) {
    const std::optional<std::uint64_t> length = ParseLength(element);
    if (!length) {
      lengthInvalid_ = true;
      return;
    }
    if (lengthSeen_ && *length != length_) lengthsDiffer_ = true;
    lengthSeen_ = true;
    length_ = *length;
  });
}

void FramingFields::AddTransferEncoding(std::string_view value) {
  codingSeen_ = true;
  ForEachListElement(value, [&](std::string_view element) {
    // Empty elements of a list are allowed and stand for nothing.
    if (element.empty()) return;
    const std::string_view name = TrimBlanks(element.substr(0, element.find(';')));
    if (!IsToken(name)) codingInvalid_ = true;
    ++codings_;
    if (EqualNoCase(name, "chunked")) ++chunkedCodings_;
  });
}

BodyFraming FramingFields::Resolve(int httpMinor) const {
  return codingSeen_ ? CodingFraming(httpMinor) : LengthFraming();
}

BodyFraming FramingFields::LengthFraming() const {
  if (lengthInvalid_) return {ReplyFault::InvalidLength, false, std::nullopt};
  if (lengthsDiffer_) return {ReplyFault::ConflictingLength, false, std::nullopt};
  if (!lengthSeen_) return {};
  return {ReplyFault::None, false, length_};
}

// An HTTP/1.0 reply has no transfer codings: one that names them was passed on
// by something that did not decode them, and its framing is faulty.
BodyFraming FramingFields::CodingFraming(int httpMinor) const {
  if (httpMinor == 0 || codingInvalid_ || codings_ == 0 || chunkedCodings_ > 1)
    return {ReplyFault::InvalidTransferCoding, false, std::nullopt};
  if (codings_ > chunkedCodings_) return {ReplyFault::UnreadableCoding, false, std::nullopt};
  return {ReplyFault::None, true, std::nullopt};
}

}  // namespace updater
