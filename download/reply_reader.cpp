#include "download/reply_reader.h"

#include <algorithm>
#include <cstring>

#include "text/ascii_text.h"

namespace updater {
namespace {

constexpr char kStatusPrefix[] = "HTTP/1.";
constexpr std::size_t kStatusPrefixSize = sizeof(kStatusPrefix) - 1;

using ascii::EqualNoCase;
using ascii::HexValue;
using ascii::IsDigit;
using ascii::TrimBlanks;

std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = std::min(kReplyNumberCap, value * 10 + static_cast<std::uint64_t>(c - '0'));
  }
  return value;
}

// Fifteen hex digits stay below the number cap, so no size needs capping.
constexpr std::size_t kMaxFastDigits = 15;
// A chunk up to this size is copied as a block of this size, which costs no
// more than a copy of its own size would.
constexpr std::size_t kSmallChunk = 16;
// The bytes from a chunk's start that the fast read may look at without a
// check: the longest size line, its CR LF and a small chunk's block.
constexpr std::size_t kFastMargin = kMaxFastDigits + 2 + kSmallChunk;

// A run of small chunks of one size is told by their first eight bytes.
constexpr std::size_t kWordBytes = sizeof(std::uint64_t);

std::uint64_t LoadWord(const char* at) {
  std::uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The framing among a chunk's first eight bytes, whatever the byte order:
// its size line and, when the chunk ends within them, its closing CR LF.
std::uint64_t FramingMask(std::size_t lineBytes, std::size_t chunkBytes) {
  unsigned char kept[kWordBytes] = {};
  std::memset(kept, 0xff, lineBytes);
  if (chunkBytes <= kWordBytes) std::memset(kept + chunkBytes - 2, 0xff, 2);
  std::uint64_t mask;
  std::memcpy(&mask, kept, sizeof mask);
  return mask;
}

bool IsCrLf(const char* at) { return std::memcmp(at, "\r\n", 2) == 0; }

// The size of the chunk that starts at `at`, when it has the common shape and
// ends by `end`: hex digits without a leading zero (at most `maxDigits`), CR
// LF, the data, CR LF. Else 0, which also stands for the last chunk. `data` is
// set to where the chunk's data begins. At least kFastMargin bytes from `at`
// lie before `end`, so nothing here needs a bounds check.
std::size_t WholeChunkAt(const char* at, const char* end, std::size_t maxDigits,
                         const char*& data) {
  int value = HexValue(*at);
  if (value <= 0) return 0;
  auto size = static_cast<std::size_t>(value);
  const char* digit = at + 1;
  for (; (value = HexValue(*digit)) >= 0; ++digit) {
    if (static_cast<std::size_t>(digit - at) == maxDigits) return 0;
    size = size * 16 + static_cast<std::size_t>(value);
  }
  if (!IsCrLf(digit)) return 0;
  data = digit + 2;
  if (size > static_cast<std::size_t>(end - data) - 2 || !IsCrLf(data + size)) return 0;
  return size;
}

}  // namespace

ReplyReader::ReplyReader(ReplyLimits limits) : limits_(limits) {}

ReplyState ReplyReader::State() const {
  if (phase_ == Phase::Done) return ReplyState::Complete;
  if (phase_ == Phase::Failed) return ReplyState::Failed;
  return ReplyState::Reading;
}

ReplyState ReplyReader::Feed(const char* data, std::size_t size) {
  body_ = {};
  if (size > 0 && phase_ != Phase::Done) receivedAny_ = true;
  while (size > 0 && State() == ReplyState::Reading) {
    const std::size_t used = Step(data, size);
    data += used;
    size -= used;
  }
  FlushBodyData();
  return State();
}

ReplyState ReplyReader::Close() {
  body_ = {};
  if (State() == ReplyState::Reading) {
    const ReplyFault fault = FaultAtClose();
    if (fault == ReplyFault::None) {
      phase_ = Phase::Done;
    } else {
      Fail(fault);
    }
  }
  EndOpenBody();
  return State();
}

// Why the reply is not whole if the server closes now; None when it is.
ReplyFault ReplyReader::FaultAtClose() const {
  if (InHeader()) return receivedAny_ ? ReplyFault::ClosedInHeader : ReplyFault::None;
  return phase_ == Phase::BodyUntilClose ? ReplyFault::None : ReplyFault::ClosedInBody;
}

void ReplyReader::Interrupt() {
  body_ = {};
  EndOpenBody();
}

std::optional<BodyCutShort> ReplyReader::CutShort() const {
  if (fault_ != ReplyFault::ClosedInBody) return std::nullopt;
  return BodyCutShort{bodyBytes_, header_.chunked ? std::nullopt : header_.contentLength};
}

std::size_t ReplyReader::Step(const char* data, std::size_t size) {
  switch (phase_) {
    case Phase::ChunkSize:
      if (const std::size_t used = ReadWholeChunks(data, size)) return used;
      return ReadLine(data, size);
    case Phase::ChunkData:
    case Phase::SizedBody:
    case Phase::BodyUntilClose:
      return ReadBody(data, size);
    default:
      return ReadLine(data, size);
  }
}

// The common shape of a chunked body in one tight loop over the piece, while
// the chunks lie whole in it. Whatever else comes (a size line with
// extensions or a leading zero, the last chunk, a chunk cut by the piece's
// end, the piece's last few bytes, the body limit) ends the loop and is left
// to the general steps, which read it the same way. The piece is read only as
// far as the body's room reaches: the data of the chunks in it cannot pass the
// limit, so no chunk needs a check of its own.
std::size_t ReplyReader::ReadWholeChunks(const char* data, std::size_t size) {
  const std::size_t maxDigits = std::min(kMaxFastDigits, limits_.maxLineBytes);
  const auto span =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, limits_.maxBodyBytes - bodyBytes_));
  if (!line_.empty() || maxDigits == 0 || span < kFastMargin) return 0;
  const char* const end = data + span;
  const char* const lastStart = end - kFastMargin;  // of a chunk that the loop reads
  const char* chunk = nullptr;
  std::size_t chunkSize = WholeChunkAt(data, end, maxDigits, chunk);
  if (chunkSize == 0) return 0;

  // The data of the chunks is no larger than the piece.
  char* const first = GatherRoom(span + kSmallChunk);
  char* out = first;
  const char* at = data;
  do {
    if (chunkSize <= kSmallChunk) {
      std::memcpy(out, chunk, kSmallChunk);
    } else {
      std::memcpy(out, chunk, chunkSize);
    }
    out += chunkSize;
    const char* const next = chunk + chunkSize + 2;
    const auto lineBytes = static_cast<std::size_t>(chunk - at);
    if (chunkSize <= kSmallChunk && lineBytes <= kWordBytes) {
      // The small chunks of one size that follow, as a server that cuts its
      // output into equal pieces sends them, are told by their framing alone
      // and read at a stride known in advance: no step waits for the size
      // of the one before.
      const auto stride = static_cast<std::size_t>(next - at);
      const bool endsInWord = stride <= kWordBytes;
      const std::uint64_t mask = FramingMask(lineBytes, stride);
      const std::uint64_t framing = LoadWord(at) & mask;
      at = next;
      while (at <= lastStart && (LoadWord(at) & mask) == framing &&
             (endsInWord || IsCrLf(at + stride - 2))) {
        std::memcpy(out, at + lineBytes, kSmallChunk);
        out += chunkSize;
        at += stride;
      }
    } else {
      at = next;
    }
  } while (at <= lastStart && (chunkSize = WholeChunkAt(at, end, maxDigits, chunk)) != 0);

  const auto taken = static_cast<std::size_t>(out - first);
  gatheredSize_ += taken;
  bodyBytes_ += taken;
  return static_cast<std::size_t>(at - data);
}

// Takes one line up to its LF. A line that lies whole in the piece is read
// where it lies; only the start of a line cut by the piece's end is kept, and
// never more than the line limit of it.
std::size_t ReplyReader::ReadLine(const char* data, std::size_t size) {
  const char* newline = static_cast<const char*>(std::memchr(data, '\n', size));
  const std::size_t lineBytes = newline ? static_cast<std::size_t>(newline - data) : size;
  const std::size_t take = newline ? lineBytes + 1 : size;
  // The status line's first bytes tell a reply that is not HTTP, however long
  // the line and however it was cut into pieces.
  if (phase_ == Phase::StatusLine && StatusPrefixMismatch(data, lineBytes)) {
    Fail(ReplyFault::NotHttp);
    return take;
  }
  if (InHeader()) headerBytes_ += take;
  // One byte beyond the line limit may be the CR of the line end.
  if ((InHeader() && headerBytes_ > limits_.maxHeaderBytes) ||
      line_.size() + lineBytes > limits_.maxLineBytes + 1) {
    Fail(ReplyFault::TooLarge);
    return take;
  }
  if (!newline) {
    line_.append(data, lineBytes);
    return take;
  }
  std::string_view line(data, lineBytes);
  if (!line_.empty()) line = line_.append(line);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > limits_.maxLineBytes) {
    Fail(ReplyFault::TooLarge);
  } else {
    OnLine(line);
  }
  line_.clear();
  return take;
}

// Tells a reply that is not HTTP as soon as its first bytes differ from
// "HTTP/1.0" or "HTTP/1.1", without waiting for a line end. The bytes kept
// from earlier pieces have passed already.
bool ReplyReader::StatusPrefixMismatch(const char* data, std::size_t size) const {
  for (std::size_t at = line_.size(); at <= kStatusPrefixSize && at - line_.size() < size; ++at) {
    const char c = data[at - line_.size()];
    if (at < kStatusPrefixSize ? c != kStatusPrefix[at] : c != '0' && c != '1') return true;
  }
  return false;
}

void ReplyReader::OnLine(std::string_view line) {
  switch (phase_) {
    case Phase::StatusLine:
      return OnStatusLine(line);
    case Phase::HeaderLines:
      return OnHeaderLine(line);
    case Phase::ChunkSize:
      return OnChunkSizeLine(line);
    case Phase::ChunkDataEnd:
      phase_ = Phase::ChunkSize;
      return;
    default:
      return;
  }
}

void ReplyReader::OnStatusLine(std::string_view line) {
  // "HTTP/1.x", a blank, three digits.
  constexpr std::size_t kCodeAt = kStatusPrefixSize + 2;
  if (line.size() < kCodeAt + 3 || line[kCodeAt - 1] != ' ' || !IsDigit(line[kCodeAt]) ||
      !IsDigit(line[kCodeAt + 1]) || !IsDigit(line[kCodeAt + 2]) ||
      (line.size() > kCodeAt + 3 && line[kCodeAt + 3] != ' ')) {
    return Fail(ReplyFault::NotHttp);
  }
  httpMinor_ = line[kStatusPrefixSize] - '0';
  header_ = ReplyHeader{};
  header_.status =
      (line[kCodeAt] - '0') * 100 + (line[kCodeAt + 1] - '0') * 10 + (line[kCodeAt + 2] - '0');
  if (line.size() > kCodeAt + 4) header_.reason = std::string(line.substr(kCodeAt + 4));
  headerLines_ = 0;
  lengthSeen_ = false;
  phase_ = Phase::HeaderLines;
}

void ReplyReader::OnHeaderLine(std::string_view line) {
  if (line.empty()) return OnHeaderEnd();
  if (++headerLines_ > limits_.maxHeaderLines) return Fail(ReplyFault::TooLarge);
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = TrimBlanks(line.substr(0, colon));
  const std::string_view value = TrimBlanks(line.substr(colon + 1));
  if (EqualNoCase(name, "content-length")) {
    OnContentLength(value);
  } else if (EqualNoCase(name, "transfer-encoding")) {
    header_.chunked = EqualNoCase(value, "chunked");
  } else if (EqualNoCase(name, "location")) {
    header_.location = std::string(value);
  } else if (EqualNoCase(name, "www-authenticate")) {
    header_.basicAuthOffered = header_.basicAuthOffered || EqualNoCase(value.substr(0, 5), "Basic");
  }
}

// Two lengths that differ leave the body's end unknown.
void ReplyReader::OnContentLength(std::string_view value) {
  const std::optional<std::uint64_t> length = ParseDecimal(value);
  if (lengthSeen_ && length != header_.contentLength) return Fail(ReplyFault::ConflictingLength);
  lengthSeen_ = true;
  header_.contentLength = length;
}

// Any 1xx of HTTP/1.1 but 101 Switching Protocols (100 Continue, 103 Early
// Hints) goes before the final reply.
bool ReplyReader::IsInterim() const {
  return header_.status >= 100 && header_.status <= 199 && header_.status != 101 && httpMinor_ == 1;
}

void ReplyReader::OnHeaderEnd() {
  if (IsInterim()) {
    if (++interimReplies_ > limits_.maxInterimReplies) return Fail(ReplyFault::TooLarge);
    headerBytes_ = 0;
    phase_ = Phase::StatusLine;
    return;
  }
  headerRead_ = true;
  if (!HasBody()) {
    phase_ = Phase::Done;
    return;
  }
  if (header_.chunked) {
    phase_ = Phase::ChunkSize;
  } else if (header_.contentLength) {
    phase_ = Phase::SizedBody;
    remaining_ = *header_.contentLength;
  } else {
    phase_ = Phase::BodyUntilClose;
  }
  BeginBody();
}

bool ReplyReader::HasBody() const {
  const int status = header_.status;
  const bool bodyByStatus =
      status >= 200 && status != 204 && status != 301 && status != 302 && status != 304;
  return (header_.contentLength || bodyByStatus) && header_.contentLength != std::uint64_t{0};
}

void ReplyReader::OnChunkSizeLine(std::string_view line) {
  if (line.empty() || HexValue(line[0]) < 0) return Fail(ReplyFault::NotHttp);
  std::uint64_t size = 0;
  for (std::size_t i = 0; i < line.size() && HexValue(line[i]) >= 0; ++i) {
    size = std::min(kReplyNumberCap, size * 16 + static_cast<std::uint64_t>(HexValue(line[i])));
  }
  if (size == 0) {
    phase_ = Phase::Done;
    EndBody();
    return;
  }
  remaining_ = size;
  phase_ = Phase::ChunkData;
}

std::size_t ReplyReader::ReadBody(const char* data, std::size_t size) {
  std::size_t take = size;
  if (phase_ != Phase::BodyUntilClose)
    take = static_cast<std::size_t>(std::min<std::uint64_t>(take, remaining_));
  const std::uint64_t room = limits_.maxBodyBytes - bodyBytes_;
  const bool overLimit = take > room;
  if (overLimit) take = static_cast<std::size_t>(room);

  remaining_ -= std::min<std::uint64_t>(remaining_, take);
  bodyBytes_ += take;
  if (take > 0) AddBodyData(data, take);
  if (overLimit) {
    Fail(ReplyFault::TooLarge);
    return size;
  }
  if (remaining_ == 0 && phase_ == Phase::ChunkData) phase_ = Phase::ChunkDataEnd;
  if (remaining_ == 0 && phase_ == Phase::SizedBody) {
    phase_ = Phase::Done;
    EndBody();
  }
  return take;
}

void ReplyReader::AddBodyData(const char* data, std::size_t size) {
  if (!gathering_ && pending_.empty()) {
    pending_ = {data, size};
    return;
  }
  std::memcpy(GatherRoom(size), data, size);
  gatheredSize_ += size;
}

// Where `size` more bytes of body data go: the gathered data's end, with the
// first stretch copied in first. It grows by doubling, so that a piece costs
// one growth at most.
char* ReplyReader::GatherRoom(std::size_t size) {
  if (!gathering_) {
    gathering_ = true;
    gatheredSize_ = 0;
    size += pending_.size();
  }
  if (gatheredCapacity_ - gatheredSize_ < size) {
    const std::size_t capacity = std::max(2 * gatheredCapacity_, gatheredSize_ + size);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (gatheredSize_ > 0) std::memcpy(grown.get(), gathered_.get(), gatheredSize_);
    gathered_ = std::move(grown);
    gatheredCapacity_ = capacity;
  }
  if (!pending_.empty()) {
    std::memcpy(gathered_.get(), pending_.data(), pending_.size());
    gatheredSize_ = pending_.size();
    pending_ = {};
  }
  return gathered_.get() + gatheredSize_;
}

void ReplyReader::FlushBodyData() {
  const std::string_view data =
      gathering_ ? std::string_view(gathered_.get(), gatheredSize_) : pending_;
  pending_ = {};
  gathering_ = false;
  if (!data.empty()) body_.data = data;
}

void ReplyReader::BeginBody() {
  bodyOpen_ = true;
  body_.begins = true;
}

void ReplyReader::EndBody() {
  FlushBodyData();
  bodyOpen_ = false;
  body_.ends = true;
}

// A body that the close cut short gets no end: what arrived of it is no page.
void ReplyReader::EndOpenBody() {
  if (bodyOpen_ && bodyBytes_ > 0 && fault_ != ReplyFault::ClosedInBody) EndBody();
}

void ReplyReader::Fail(ReplyFault fault) {
  fault_ = fault;
  phase_ = Phase::Failed;
}

}  // namespace updater
