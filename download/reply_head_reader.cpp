#include "download/reply_head_reader.h"

#include <algorithm>

#include "text/ascii_text.h"

namespace updater {
namespace {

constexpr char kStatusPrefix[] = "HTTP/1.";
constexpr std::size_t kStatusPrefixSize = sizeof(kStatusPrefix) - 1;

using ascii::EqualNoCase;
using ascii::IsDigit;
using ascii::TrimBlanks;
}  // namespace

ReplyHeadReader::ReplyHeadReader(const ReplyLimits& limits)
    : limits_(limits), lines_(limits.maxLineBytes) {}

std::size_t ReplyHeadReader::Feed(const char* data, std::size_t size) {
  if (size > 0) begun_ = true;
  std::size_t used = 0;
  while (used < size && state_ == HeadState::Reading) used += ReadLine(data + used, size - used);
  return used;
}

std::size_t ReplyHeadReader::ReadLine(const char* data, std::size_t size) {
  // The status line's first bytes tell a reply that is not HTTP, however long
  // the line and however it was cut into pieces.
  if (next_ == Line::Status && StatusPrefixMismatch(data, size)) {
    Fail(ReplyFault::NotHttp);
    return size;
  }
  const LineReader::Step step = lines_.Take(data, size);
  headerBytes_ += step.used;
  if (headerBytes_ > limits_.maxHeaderBytes || step.tooLong) {
    Fail(ReplyFault::TooLarge);
  } else if (step.line && next_ == Line::Status) {
    OnStatusLine(*step.line);
  } else if (step.line) {
    OnFieldLine(*step.line);
  }
  return step.used;
}

// Tells a reply that is not HTTP as soon as the line's first bytes differ
// from "HTTP/1.0" or "HTTP/1.1", without waiting for its end. The bytes kept
// from earlier pieces have passed already; a line that ends within them is
// left to the status line's own check.
bool ReplyHeadReader::StatusPrefixMismatch(const char* data, std::size_t size) const {
  const std::size_t kept = lines_.Kept();
  for (std::size_t at = kept; at <= kStatusPrefixSize && at - kept < size; ++at) {
    const char c = data[at - kept];
    if (c == '\n') return false;
    if (at < kStatusPrefixSize ? c != kStatusPrefix[at] : c != '0' && c != '1') return true;
  }
  return false;
}

void ReplyHeadReader::OnStatusLine(std::string_view line) {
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
  framing_ = {};
  next_ = Line::Field;
}

void ReplyHeadReader::OnFieldLine(std::string_view line) {
  if (line.empty()) return OnHeadEnd();
  if (++headerLines_ > limits_.maxHeaderLines) return Fail(ReplyFault::TooLarge);
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = TrimBlanks(line.substr(0, colon));
  const std::string_view value = TrimBlanks(line.substr(colon + 1));
  if (EqualNoCase(name, "content-length")) {
    framing_.AddContentLength(value);
  } else if (EqualNoCase(name, "transfer-encoding")) {
    framing_.AddTransferEncoding(value);
  } else if (EqualNoCase(name, "location")) {
    header_.location = std::string(value);
  } else if (EqualNoCase(name, "www-authenticate")) {
    header_.basicAuthOffered = header_.basicAuthOffered || EqualNoCase(value.substr(0, 5), "Basic");
  }
}

// Any 1xx of HTTP/1.1 but 101 Switching Protocols (100 Continue, 103 Early
// Hints) goes before the final reply.
bool ReplyHeadReader::IsInterim() const {
  return header_.status >= 100 && header_.status <= 199 && header_.status != 101 && httpMinor_ == 1;
}

// A 1xx, 204 or 304 reply has no body, whatever its fields say.
bool ReplyHeadReader::MayHaveBody() const {
  return header_.status >= 200 && header_.status != 204 && header_.status != 304;
}

// Of a reply that may have a body, by its framing: none of length 0, and none
// for a relocation (301, 302) that gives no length, which is followed without
// waiting for a body that only the close would end.
bool ReplyHeadReader::BodyFollows() const {
  if (header_.contentLength) return *header_.contentLength != 0;
  return header_.status != 301 && header_.status != 302;
}

void ReplyHeadReader::OnHeadEnd() {
  if (IsInterim()) {
    if (++interimReplies_ > limits_.maxInterimReplies) return Fail(ReplyFault::TooLarge);
    headerBytes_ = 0;
    next_ = Line::Status;
    return;
  }
  if (MayHaveBody()) {
    const BodyFraming framing = framing_.Resolve(httpMinor_);
    if (framing.fault != ReplyFault::None) return Fail(framing.fault);
    header_.chunked = framing.chunked;
    header_.contentLength = framing.contentLength;
    header_.hasBody = BodyFollows();
  }
  state_ = HeadState::Read;
}

void ReplyHeadReader::Fail(ReplyFault fault) {
  fault_ = fault;
  state_ = HeadState::Failed;
}

}  // namespace updater
