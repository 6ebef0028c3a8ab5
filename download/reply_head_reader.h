#pragma once
// The head of one HTTP/1.0 or HTTP/1.1 reply: its status line and header
// fields, with the interim replies before the final one read and dropped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "download/line_reader.h"
#include "download/reply_limits.h"

namespace updater {

struct ReplyHeader {
  int status = 0;
  std::string reason;                          // the status line's text after the code, as sent
  std::optional<std::uint64_t> contentLength;  // absent also when not a decimal number
  bool chunked = false;
  std::optional<std::string> location;
  bool basicAuthOffered = false;  // a www-authenticate field begins with "Basic"
};

enum class ReplyFault {
  None,
  NotHttp,  // the first line is not an HTTP/1.0 or 1.1 status line, or a chunk size is not hex
  ClosedInHeader,  // the connection ended in the middle of the header
  ClosedInBody,    // it ended before the body's declared length or its last chunk
  TooLarge,  // a line, the header or the body went beyond its limit, or too many interim replies
  ConflictingLength,  // Content-Length fields with different values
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
  void OnContentLength(std::string_view value);
  bool IsInterim() const;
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
  bool lengthSeen_ = false;  // a Content-Length field came in this header
  bool begun_ = false;
};

}  // namespace updater
