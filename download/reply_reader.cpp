#include "download/reply_reader.h"

#include <algorithm>
#include <cstring>

namespace updater {
namespace {

constexpr char kStatusPrefix[] = "HTTP/1.";
constexpr std::size_t kStatusPrefixSize = sizeof(kStatusPrefix) - 1;
// Values this large are beyond any limit; capping them keeps the sums exact.
constexpr std::uint64_t kNumberCap = std::uint64_t{1} << 60;

QByteArray TrimBlanks(const QByteArray& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.mid(begin, end - begin);
}

std::optional<std::uint64_t> ParseDecimal(const QByteArray& text) {
  if (text.isEmpty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min(kNumberCap, value * 10 + static_cast<std::uint64_t>(c - '0'));
  }
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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
  return State();
}

ReplyState ReplyReader::Close() {
  const bool endBody = bodyOpen_ && bodyBytes_ > 0;
  if (State() == ReplyState::Reading) {
    const bool inHeader = phase_ == Phase::StatusLine || phase_ == Phase::HeaderLines;
    if (inHeader && receivedAny_) {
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
    case Phase::ChunkData:
    case Phase::SizedBody:
    case Phase::BodyUntilClose:
      return ReadBody(data, size);
    default:
      return ReadLine(data, size);
  }
}

// Collects one line up to its LF. Lines are the only bytes kept between
// pieces, and never more than the line limit of them.
std::size_t ReplyReader::ReadLine(const char* data, std::size_t size) {
  const char* newline = static_cast<const char*>(std::memchr(data, '\n', size));
  const std::size_t take = newline ? static_cast<std::size_t>(newline - data) + 1 : size;
  const std::size_t lineBytes = newline ? take - 1 : take;
  // The status line's first bytes tell a reply that is not HTTP, however long
  // the line and however it was cut into pieces.
  std::size_t prefixBytes = 0;
  if (phase_ == Phase::StatusLine) {
    const std::size_t have = static_cast<std::size_t>(line_.size());
    prefixBytes = std::min(lineBytes, kStatusPrefixSize + 1 - std::min(have, kStatusPrefixSize + 1));
    line_.append(data, static_cast<qsizetype>(prefixBytes));
    if (StatusPrefixMismatch()) {
      Fail(ReplyFault::NotHttp);
      return take;
    }
  }
  // One byte beyond the limit may be the CR of the line end.
  if (static_cast<std::size_t>(line_.size()) + lineBytes - prefixBytes > limits_.maxLineBytes + 1) {
    Fail(ReplyFault::TooLarge);
    return take;
  }
  line_.append(data + prefixBytes, static_cast<qsizetype>(lineBytes - prefixBytes));
  if (!newline) return take;

  if (line_.endsWith('\r')) line_.chop(1);
  QByteArray line;
  line.swap(line_);
  if (static_cast<std::size_t>(line.size()) > limits_.maxLineBytes) {
    Fail(ReplyFault::TooLarge);
    return take;
  }
  OnLine(line);
  return take;
}

// Tells a reply that is not HTTP as soon as its first bytes differ from
// "HTTP/1.0" or "HTTP/1.1", without waiting for a line end.
bool ReplyReader::StatusPrefixMismatch() const {
  const std::size_t known = std::min<std::size_t>(static_cast<std::size_t>(line_.size()), kStatusPrefixSize);
  if (std::memcmp(line_.constData(), kStatusPrefix, known) != 0) return true;
  return line_.size() > static_cast<qsizetype>(kStatusPrefixSize) && line_[kStatusPrefixSize] != '0' &&
         line_[kStatusPrefixSize] != '1';
}

void ReplyReader::OnLine(const QByteArray& line) {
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

void ReplyReader::OnStatusLine(const QByteArray& line) {
  // "HTTP/1.x", a blank, three digits.
  constexpr qsizetype kCodeAt = kStatusPrefixSize + 2;
  if (line.size() < kCodeAt + 3 || line[kCodeAt - 1] != ' ' || !IsDigit(line[kCodeAt]) ||
      !IsDigit(line[kCodeAt + 1]) || !IsDigit(line[kCodeAt + 2]) ||
      (line.size() > kCodeAt + 3 && line[kCodeAt + 3] != ' ')) {
    return Fail(ReplyFault::NotHttp);
  }
  httpMinor_ = line[kStatusPrefixSize] - '0';
  header_ = ReplyHeader{};
  header_.status = line.mid(kCodeAt, 3).toInt();
  phase_ = Phase::HeaderLines;
}

void ReplyReader::OnHeaderLine(const QByteArray& line) {
  if (line.isEmpty()) return OnHeaderEnd();
  const qsizetype colon = line.indexOf(':');
  if (colon < 0) return;
  const QByteArray name = TrimBlanks(line.left(colon)).toLower();
  const QByteArray value = TrimBlanks(line.mid(colon + 1));
  if (name == "content-length") {
    header_.contentLength = ParseDecimal(value);
  } else if (name == "transfer-encoding") {
    header_.chunked = value.compare("chunked", Qt::CaseInsensitive) == 0;
  } else if (name == "location") {
    header_.location = value;
  } else if (name == "www-authenticate") {
    header_.basicAuthOffered = header_.basicAuthOffered || value.left(5).compare("Basic", Qt::CaseInsensitive) == 0;
  }
}

void ReplyReader::OnHeaderEnd() {
  if (header_.status == 100 && httpMinor_ == 1) {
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

void ReplyReader::OnChunkSizeLine(const QByteArray& line) {
  if (line.isEmpty() || HexDigit(line[0]) < 0) return Fail(ReplyFault::NotHttp);
  std::uint64_t size = 0;
  for (qsizetype i = 0; i < line.size() && HexDigit(line[i]) >= 0; ++i) {
    size = std::min(kNumberCap, size * 16 + static_cast<std::uint64_t>(HexDigit(line[i])));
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
  if (take > 0) listener_.OnBodyData(data, take);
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

void ReplyReader::BeginBody() {
  bodyOpen_ = true;
  listener_.OnBodyBegin();
}

void ReplyReader::EndBody() {
  bodyOpen_ = false;
  listener_.OnBodyEnd();
}

void ReplyReader::Fail(ReplyFault fault) {
  fault_ = fault;
  phase_ = Phase::Failed;
}

}  // namespace updater
