#pragma once
// An incremental reader of one HTTP/1.0 or HTTP/1.1 reply. It is fed the
// received bytes in pieces of any size and reports the body through a
// listener as it arrives; pieces are never buffered beyond one header line.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace updater {

struct ReplyHeader {
  int status = 0;
  std::optional<std::uint64_t> contentLength;  // absent also when not a decimal number
  bool chunked = false;
  std::optional<QByteArray> location;
  bool basicAuthOffered = false;  // a www-authenticate field begins with "Basic"
};

class ReplyListener {
 public:
  virtual ~ReplyListener() = default;
  virtual void OnBodyBegin() = 0;
  virtual void OnBodyData(const char* data, std::size_t size) = 0;  // size >= 1
  virtual void OnBodyEnd() = 0;
};

struct ReplyLimits {
  std::size_t maxLineBytes = 64 * 1024;
  std::uint64_t maxBodyBytes = std::uint64_t{256} * 1024 * 1024;
};

enum class ReplyState { Reading, Complete, Failed };

enum class ReplyFault {
  None,
  NotHttp,          // the first line is not an HTTP/1.0 or 1.1 status line, or a chunk size is not hex
  ClosedInHeader,   // the connection ended in the middle of the header
  TooLarge,         // a header line or the body went beyond its limit
};

class ReplyReader {
 public:
  explicit ReplyReader(ReplyListener& listener, ReplyLimits limits = {});

  ReplyState Feed(const char* data, std::size_t size);
  ReplyState Feed(const QByteArray& bytes) { return Feed(bytes.constData(), static_cast<std::size_t>(bytes.size())); }

  // The connection has ended. A body that has begun and received at least
  // one byte ends here; a body that received nothing does not.
  ReplyState Close();

  ReplyState State() const;
  ReplyFault Fault() const { return fault_; }
  // True once the header of the final (not dropped) reply has been read.
  bool HeaderRead() const { return headerRead_; }
  const ReplyHeader& Header() const { return header_; }

 private:
  enum class Phase { StatusLine, HeaderLines, ChunkSize, ChunkData, ChunkDataEnd, SizedBody, BodyUntilClose, Done, Failed };

  std::size_t Step(const char* data, std::size_t size);
  std::size_t ReadLine(const char* data, std::size_t size);
  std::size_t ReadBody(const char* data, std::size_t size);
  void OnLine(const QByteArray& line);
  void OnStatusLine(const QByteArray& line);
  void OnHeaderLine(const QByteArray& line);
  void OnHeaderEnd();
  void OnChunkSizeLine(const QByteArray& line);
  bool HasBody() const;
  void BeginBody();
  void EndBody();
  void Fail(ReplyFault fault);
  bool StatusPrefixMismatch() const;

  ReplyListener& listener_;
  ReplyLimits limits_;
  Phase phase_ = Phase::StatusLine;
  ReplyFault fault_ = ReplyFault::None;
  ReplyHeader header_;
  QByteArray line_;
  int httpMinor_ = 0;
  bool receivedAny_ = false;
  bool headerRead_ = false;
  bool bodyOpen_ = false;
  std::uint64_t bodyBytes_ = 0;
  std::uint64_t remaining_ = 0;  // of the sized body or the current chunk
};

}  // namespace updater
