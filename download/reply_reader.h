#pragma once
// An incremental reader of one HTTP/1.0 or HTTP/1.1 reply. It is fed the
// received bytes in pieces of any size, and after each piece (and after the
// connection's end) it tells what that gave of the body: its beginning, its
// data and its end. The head reader reads the head; the decoder that the
// head's framing calls for reads the body. The data of one piece is one
// stretch, pointing into the piece where it lies whole in it, else (the
// chunks of a chunked body) gathered into a buffer of the reader's own.
// Beyond that, only the start of a line cut by a piece's end is kept. Plain
// code over a buffer and a length, free of any toolkit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "download/body_decoders.h"
#include "download/reply_head_reader.h"
#include "download/reply_limits.h"

namespace updater {

// What one piece, or the connection's end, gave of the body, in this order.
struct BodyBatch {
  bool begins = false;
  // Valid until the next Feed or Close, and no longer than the piece it was
  // fed in.
  std::string_view data;
  bool ends = false;
  bool Empty() const { return !begins && data.empty() && !ends; }
};

enum class ReplyState { Reading, Complete, Failed };

// How far a body got that the connection's close cut short.
struct BodyCutShort {
  std::uint64_t received = 0;
  std::optional<std::uint64_t> declared;  // its Content-Length; none for a chunked body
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

  // What the last Feed or Close gave of the body.
  const BodyBatch& Body() const { return batch_; }

  ReplyState State() const;
  ReplyFault Fault() const { return fault_; }
  // True once the header of the final (not dropped) reply has been read.
  bool HeaderRead() const { return head_.State() == HeadState::Read; }
  const ReplyHeader& Header() const { return head_.Header(); }
  // Set once Close() found the body short of its end.
  std::optional<BodyCutShort> CutShort() const;

 private:
  enum class Phase { Head, Body, Done, Failed };

  std::size_t ReadHead(const char* data, std::size_t size);
  void OnHeadRead();
  std::size_t ReadBody(const char* data, std::size_t size);
  ReplyFault FaultAtClose() const;
  void FlushBodyData();
  void BeginBody();
  void EndBody();
  void EndOpenBody();
  void Fail(ReplyFault fault);

  ReplyLimits limits_;
  ReplyHeadReader head_;
  // Chosen by the head's framing once it has been read.
  std::variant<UntilCloseDecoder, SizedBodyDecoder, ChunkedDecoder> decoder_;
  BodyData bodyData_;
  BodyBatch batch_;
  Phase phase_ = Phase::Head;
  ReplyFault fault_ = ReplyFault::None;
  bool bodyOpen_ = false;
};

}  // namespace updater
