#pragma once
// The head of one HTTP/1.0 or HTTP/1.1 reply: its status line and header
// fields, with the interim replies before the final one read and dropped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "download/line_reader.h"
#include "download/reply_fault.h"
#include "download/reply_framing.h"
#include "download/reply_limits.h"

namespace updater {

struct ReplyHeader {
  int status = 0;
  std::string reason;                          // the status line's text after the code, as sent
  std::optional<std::uint64_t> contentLength;  // absent when chunked or framed by the close
  bool chunked = false;
  bool hasBody = false;  // a body follows the head
  std::optional<std::string> location;
  bool basicAuthOffered = false;  // a www-authenticate field begins with "Basic"
};

enum class HeadState { Reading, Read, Failed };

// Reads the head from the front of the pieces it is fed, within the header
// limits, and takes no byte beyond the empty line that ends the final head.
class ReplyHeadReader {
 public:
  explicit ReplyHeadReader(const ReplyLimits& limits);

  // Returns the bytes of the piece it took.
  std::size_t Feed(const char* data, std::size_t size);

  HeadState State() const { return state_; }
  ReplyFault Fault() const { return fault_; }
  // Of the reply being read: an interim one's until the final one begins.
  const ReplyHeader& Header() const { return header_; }
  // True once a byte of the reply came.
  bool Begun() const { return begun_; }

 private:
  enum class Line { Status, Field };

  std::size_t ReadLine(const char* data, std::size_t size);
  bool StatusPrefixMismatch(const char* data, std::size_t size) const;
  void OnStatusLine(std::string_view line);
  void OnFieldLine(std::string_view line);
  bool IsInterim() const;
  bool MayHaveBody() const;
  bool BodyFollows() const;
  void OnHeadEnd();
  void Fail(ReplyFault fault);

  ReplyLimits limits_;
  LineReader lines_;
  Line next_ = Line::Status;
  HeadState state_ = HeadState::Reading;
  ReplyFault fault_ = ReplyFault::None;
  ReplyHeader header_;
  int httpMinor_ = 0;
  std::size_t headerBytes_ = 0;
  std::size_t headerLines_ = 0;
  int interimReplies_ = 0;
  FramingFields framing_;  // of the reply being read
  bool begun_ = false;
};

}  // namespace updater
