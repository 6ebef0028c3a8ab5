#pragma once
// Where a reply's body ends, from its Content-Length and Transfer-Encoding
// fields, read as RFC 9112 section 6 says: a Transfer-Encoding overrides any
// Content-Length, a final "chunked" is decoded and no other coding can be
// undone (the request asks for none); without one, a Content-Length is digits
// only, a list of equal values is one length, and anything else leaves the
// body's end unknown, so the reply is not read.

#include <cstdint>
#include <optional>
#include <string_view>

#include "download/reply_fault.h"

namespace updater {

struct BodyFraming {
  ReplyFault fault = ReplyFault::None;
  bool chunked = false;
  std::optional<std::uint64_t> contentLength;  // none when chunked or framed by the close
};

// The framing fields of one header, gathered field by field.
class FramingFields {
 public:
  // Takes one Content-Length field's value, blanks around it dropped.
  void AddContentLength(std::string_view value);
  // Takes one Transfer-Encoding field's value; several fields make one list.
  void AddTransferEncoding(std::string_view value);

  // The framing of a reply of HTTP/1.`httpMinor` that these fields came in.
  BodyFraming Resolve(int httpMinor) const;

 private:
  BodyFraming LengthFraming() const;
  BodyFraming CodingFraming(int httpMinor) const;

  bool lengthSeen_ = false;
  bool lengthInvalid_ = false;
  bool lengthsDiffer_ = false;
  std::uint64_t length_ = 0;

  bool codingSeen_ = false;
  bool codingInvalid_ = false;  // an element that is no coding's name
  int codings_ = 0;
  int chunkedCodings_ = 0;
};

}  // namespace updater
