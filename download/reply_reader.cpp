#include "download/reply_reader.h"

#include <algorithm>
#include <cstring>

#include "download/ascii_text.h"

namespace updater {
namespace {

constexpr char kStatusPrefix[] = "HTTP/1.";
constexpr std::size_t kStatusPrefixSize = sizeof(kStatusPrefix) - 1;
// Values this large are beyond any limit; capping them keeps the sums exact.
constexpr std::uint64_t kNumberCap = std::uint64_t{1} << 60;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

using ascii::EqualNoCase;
using ascii::HexValue;
using ascii::IsDigit;

std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min(kNumberCap, value * 10 + static_cast<std::uint64_t>(c - '0'));
  }
  return value;
}

}  // namespace

ReplyReader::ReplyReader(ReplyListener& listener, ReplyLimits limits) : listener_(listener), limits_(limits) {}

ReplyState ReplyReader::State() const {
  if (phase_ == Phase::Done) return ReplyState::Complete;
  if (phase_ == Phase::Failed) return ReplyState::Failed;
  return ReplyState::Reading;
}

ReplyState ReplyReader::Feed(const char* data, std::size_t size) {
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
  const bool endBody = bodyOpen_ && bodyBytes_ > 0;
  if (State() == ReplyState::Reading) {
    if (InHeader() && receivedAny_) {
      Fail(ReplyFault::ClosedInHeader);
    } else {
      phase_ = Phase::Done;
    }
  }
  if (endBody) EndBody();
  return State();
}

std::size_t ReplyReader::Step(const char* data, std::size_t size) {
  switch (phase_) {
    case Phase::ChunkSize:
    case Phase::ChunkDataEnd:
      if (const std::size_t used = ReadWholeChunks(data, size)) return used;
      return ReadLine(data, size);
    case Phase::ChunkData:
      if (const std::size_t used = ReadWholeChunks(data, size)) return used;
      return ReadBody(data, size);
    case Phase::SizedBody:
    case Phase::BodyUntilClose:
      return ReadBody(data, size);
    default:
      return ReadLine(data, size);
  }
}

// The common shape of a chunked body, read in one pass: a size line of hex
// digits and CR LF, the data, CR LF, as long as they lie in the piece and
// keep within the limits. Anything else (a size line with extensions or cut
// by the piece's end, the last chunk, a limit) is left to the general steps,
// which read it the same way. Tiny chunks cost a few byte tests each.
std::size_t ReplyReader::ReadWholeChunks(const char* data, std::size_t size) {
  if (!line_.empty()) return 0;
  // Fifteen hex digits stay below the number cap, so no sum needs capping.
  constexpr std::size_t kMaxFastDigits = 15;
  const std::size_t maxDigits = std::min(kMaxFastDigits, limits_.maxLineBytes);
  // The state lives in locals while the loop runs, so that it stays in registers.
  Phase phase = phase_;
  std::uint64_t remaining = remaining_;
  std::uint64_t room = limits_.maxBodyBytes - bodyBytes_;
  const char* at = data;
  const char* const end = data + size;
  char* out = nullptr;  // where the next chunk's data goes; no chunk's data runs beyond the piece
  const auto take = [&](std::size_t bytes) {
    if (bytes == 0) return;
    if (!out) out = GatherRoom(static_cast<std::size_t>(end - at));
    if (bytes == 1) {
      *out = *at;
    } else {
      std::memcpy(out, at, bytes);
    }
    out += bytes;
    at += bytes;
    room -= bytes;
  };
  const auto atLineEnd = [&](const char* where) { return end - where >= 2 && where[0] == '\r' && where[1] == '\n'; };

  if (phase == Phase::ChunkData) {
    const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, static_cast<std::size_t>(end - at)));
    if (bytes <= room) {
      take(bytes);
      remaining -= bytes;
      if (remaining == 0) phase = Phase::ChunkDataEnd;
    }
  }
  if (phase == Phase::ChunkDataEnd && atLineEnd(at)) {
    at += 2;
    phase = Phase::ChunkSize;
  }
  while (phase == Phase::ChunkSize) {
    const char* digit = at;
    std::uint64_t chunkSize = 0;
    for (int value; digit < end && (value = HexValue(*digit)) >= 0 && static_cast<std::size_t>(digit - at) < maxDigits;
         ++digit) {
      chunkSize = chunkSize * 16 + static_cast<std::uint64_t>(value);
    }
    if (digit == at || chunkSize == 0 || chunkSize > room || !atLineEnd(digit) ||
        (digit < end && HexValue(*digit) >= 0)) {
      break;
    }
    at = digit + 2;
    const auto available = static_cast<std::size_t>(end - at);
    if (chunkSize + 2 <= available && at[chunkSize] == '\r' && at[chunkSize + 1] == '\n') {
      take(static_cast<std::size_t>(chunkSize));
      at += 2;
      continue;
    }
    // The chunk runs beyond the piece, or its line end is not CR LF.
    const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize, available));
    take(bytes);
    remaining = chunkSize - bytes;
    phase = remaining == 0 ? Phase::ChunkDataEnd : Phase::ChunkData;
  }
  phase_ = phase;
  remaining_ = remaining;
  bodyBytes_ = limits_.maxBodyBytes - room;
  if (out) gatheredSize_ = static_cast<std::size_t>(out - gathered_.get());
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
  if ((InHeader() && headerBytes_ > limits_.maxHeaderBytes) || line_.size() + lineBytes > limits_.maxLineBytes + 1) {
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
  header_.status = (line[kCodeAt] - '0') * 100 + (line[kCodeAt + 1] - '0') * 10 + (line[kCodeAt + 2] - '0');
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

void ReplyReader::OnHeaderEnd() {
  if (header_.status == 100 && httpMinor_ == 1) {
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
  const bool bodyByStatus = status >= 200 && status != 204 && status != 301 && status != 302 && status != 304;
  return (header_.contentLength || bodyByStatus) && header_.contentLength != std::uint64_t{0};
}

void ReplyReader::OnChunkSizeLine(std::string_view line) {
  if (line.empty() || HexValue(line[0]) < 0) return Fail(ReplyFault::NotHttp);
  std::uint64_t size = 0;
  for (std::size_t i = 0; i < line.size() && HexValue(line[i]) >= 0; ++i) {
    size = std::min(kNumberCap, size * 16 + static_cast<std::uint64_t>(HexValue(line[i])));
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
  if (phase_ != Phase::BodyUntilClose) take = static_cast<std::size_t>(std::min<std::uint64_t>(take, remaining_));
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
  const std::string_view data = gathering_ ? std::string_view(gathered_.get(), gatheredSize_) : pending_;
  pending_ = {};
  gathering_ = false;
  if (!data.empty()) listener_.OnBodyData(data.data(), data.size());
}

void ReplyReader::BeginBody() {
  bodyOpen_ = true;
  listener_.OnBodyBegin();
}

void ReplyReader::EndBody() {
  FlushBodyData();
  bodyOpen_ = false;
  listener_.OnBodyEnd();
}

void ReplyReader::Fail(ReplyFault fault) {
  fault_ = fault;
  phase_ = Phase::Failed;
}

}  // namespace updater
