#pragma once
// An incremental reader of one HTTP/1.0 or HTTP/1.1 reply. It is fed the
// received bytes in pieces of any size, and after each piece (and after the
// connection's end) it tells what that gave of the body: its beginning, its
// data and its end. The data of one piece is one stretch, pointing into the
// piece where it lies whole in it, else (the chunks of a chunked body)
// gathered into a buffer of the reader's own. Beyond that, only the start of
// a line cut by a piece's end is kept. Plain code over a buffer and a
// length, free of any toolkit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// A length or a chunk size this large is beyond any limit and is kept as this
// value, which also stands for any larger one; capping them keeps the sums exact.
inline constexpr std::uint64_t kReplyNumberCap = std::uint64_t{1} << 60;

struct ReplyHeader {
  int status = 0;
  std::string reason;                          // the status line's text after the code, as sent
  std::optional<std::uint64_t> contentLength;  // absent also when not a decimal number
  bool chunked = false;
  std::optional<std::string> location;
  bool basicAuthOffered = false;  // a www-authenticate field begins with "Basic"
};

// What one piece, or the connection's end, gave of the body, in this order.
struct BodyBatch {
  bool begins = false;
  // Valid until the next Feed, Close or Interrupt, and no longer than the
  // piece it was fed in.
  std::string_view data;
  bool ends = false;
  bool Empty() const { return !begins && data.empty() && !ends; }
};

struct ReplyLimits {
  std::size_t maxLineBytes = 64 * 1024;    // any one line, without its line end
  std::size_t maxHeaderBytes = 64 * 1024;  // one header: status line, fields and line ends
  std::size_t maxHeaderLines = 100;        // field lines of one header
  int maxInterimReplies = 10;              // 1xx replies (but 101) before the final one
  std::uint64_t maxBodyBytes = std::uint64_t{256} * 1024 * 1024;
};

enum class ReplyState { Reading, Complete, Failed };

// How far a body got that the connection's close cut short.
struct BodyCutShort {
  std::uint64_t received = 0;
  std::optional<std::uint64_t> declared;  // its Content-Length; none for a chunked body
};

enum class ReplyFault {
  None,
  NotHttp,  // the first line is not an HTTP/1.0 or 1.1 status line, or a chunk size is not hex
  ClosedInHeader,  // the connection ended in the middle of the header
  ClosedInBody,    // it ended before the body's declared length or its last chunk
  TooLarge,  // a line, the header or the body went beyond its limit, or too many interim replies
  ConflictingLength,  // Content-Length fields with different values
};

class ReplyReader {
 public:
  explicit ReplyReader(ReplyLimits limits = {});

  ReplyState Feed(const char* data, std::size_t size);
  ReplyState Feed(std::string_view bytes) { return Feed(bytes.data(), bytes.size()); }

  // The server closed the connection. A body framed by the close ends here
  // when it received at least one byte; a sized or chunked body that has not
  // reached its end fails, and does not end.
  ReplyState Close();
  // The connection broke off (a reset, a time-out, a fault): a body that has
  // begun and received at least one byte ends with what arrived, whatever its
  // framing. Nothing is fed after it.
  void Interrupt();

  // What the last Feed, Close or Interrupt gave of the body.
  const BodyBatch& Body() const { return body_; }

  ReplyState State() const;
  ReplyFault Fault() const { return fault_; }
  // True once the header of the final (not dropped) reply has been read.
  bool HeaderRead() const { return headerRead_; }
  const ReplyHeader& Header() const { return header_; }
  // Set once Close() found the body short of its end.
  std::optional<BodyCutShort> CutShort() const;

 private:
  enum class Phase {
    StatusLine,
    HeaderLines,
    ChunkSize,
    ChunkData,
    ChunkDataEnd,
    SizedBody,
    BodyUntilClose,
    Done,
    Failed
  };

  std::size_t Step(const char* data, std::size_t size);
  std::size_t ReadWholeChunks(const char* data, std::size_t size);
  std::size_t ReadLine(const char* data, std::size_t size);
  std::size_t ReadBody(const char* data, std::size_t size);
  ReplyFault FaultAtClose() const;
  bool InHeader() const { return phase_ == Phase::StatusLine || phase_ == Phase::HeaderLines; }
  bool StatusPrefixMismatch(const char* data, std::size_t size) const;
  void OnLine(std::string_view line);
  void OnStatusLine(std::string_view line);
  void OnHeaderLine(std::string_view line);
  void OnContentLength(std::string_view value);
  bool IsInterim() const;
  void OnHeaderEnd();
  void OnChunkSizeLine(std::string_view line);
  bool HasBody() const;
  void AddBodyData(const char* data, std::size_t size);
  char* GatherRoom(std::size_t size);
  void FlushBodyData();
  void BeginBody();
  void EndBody();
  void EndOpenBody();
  void Fail(ReplyFault fault);

  ReplyLimits limits_;
  BodyBatch body_;
  Phase phase_ = Phase::StatusLine;
  ReplyFault fault_ = ReplyFault::None;
  ReplyHeader header_;
  std::string line_;  // the start of a line that the piece before ended in
  int httpMinor_ = 0;
  std::size_t headerBytes_ = 0;
  std::size_t headerLines_ = 0;
  int interimReplies_ = 0;
  bool lengthSeen_ = false;  // a Content-Length field came in this header
  bool receivedAny_ = false;
  bool headerRead_ = false;
  bool bodyOpen_ = false;
  std::uint64_t bodyBytes_ = 0;
  std::uint64_t remaining_ = 0;  // of the sized body or the current chunk
  // The body data of the piece being fed, not yet reported: its first
  // stretch where it lies, or all of it gathered once there is more.
  std::string_view pending_;
  bool gathering_ = false;
  std::unique_ptr<char[]> gathered_;
  std::size_t gatheredSize_ = 0;
  std::size_t gatheredCapacity_ = 0;
};

}  // namespace updater
