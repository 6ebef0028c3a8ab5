#include "download/body_decoders.h"

#include <algorithm>
#include <cstring>

#include "download/reply_limits.h"
#include "text/ascii_text.h"

namespace updater {
namespace {

using ascii::HexValue;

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

std::size_t BodyData::Add(const char* data, std::size_t size) {
  const auto added = static_cast<std::size_t>(std::min<std::uint64_t>(size, Room()));
  bytes_ += added;
  if (added == 0) return 0;
  if (!gathering_ && pending_.empty()) {
    pending_ = {data, added};
    return added;
  }
  std::memcpy(GatherRoom(added), data, added);
  gatheredSize_ += added;
  return added;
}

// It grows by doubling, so that a piece costs one growth at most; the first
// stretch is copied in first.
char* BodyData::GatherRoom(std::size_t size) {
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

void BodyData::Gathered(std::size_t size) {
  gatheredSize_ += size;
  bytes_ += size;
}

std::string_view BodyData::TakePiece() {
  const std::string_view data =
      gathering_ ? std::string_view(gathered_.get(), gatheredSize_) : pending_;
  pending_ = {};
  gathering_ = false;
  return data;
}

DecodeStep UntilCloseDecoder::Feed(const char* data, std::size_t size, BodyData& out) {
  const std::size_t added = out.Add(data, size);
  return {size, added < size ? BodyStatus::TooLarge : BodyStatus::Reading};
}

DecodeStep SizedBodyDecoder::Feed(const char* data, std::size_t size, BodyData& out) {
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_));
  const std::size_t added = out.Add(data, wanted);
  remaining_ -= added;
  if (added < wanted) return {size, BodyStatus::TooLarge};
  return {wanted, remaining_ == 0 ? BodyStatus::Ended : BodyStatus::Reading};
}

ChunkedDecoder::ChunkedDecoder(std::size_t maxLineBytes)
    : maxLineBytes_(maxLineBytes), lines_(maxLineBytes) {}

DecodeStep ChunkedDecoder::Feed(const char* data, std::size_t size, BodyData& out) {
  std::size_t used = 0;
  while (used < size) {
    const DecodeStep step = Step(data + used, size - used, out);
    used += step.used;
    if (step.status != BodyStatus::Reading) return {used, step.status};
  }
  return {used, BodyStatus::Reading};
}

DecodeStep ChunkedDecoder::Step(const char* data, std::size_t size, BodyData& out) {
  switch (next_) {
    case Next::SizeLine:
      if (const std::size_t used = ReadWholeChunks(data, size, out)) return {used};
      return ReadSizeLine(data, size);
    case Next::Data:
      return ReadData(data, size, out);
    case Next::DataEnd:
      return ReadDataEnd(data, size);
  }
  return {size};
}

// The common shape of a chunked body in one tight loop over the piece, while
// the chunks lie whole in it. Whatever else comes (a size line with
// extensions or a leading zero, the last chunk, a chunk cut by the piece's
// end, the piece's last few bytes, the body limit) ends the loop and is left
// to the general steps, which read it the same way. The piece is read only as
// far as the body's room reaches: the data of the chunks in it cannot pass the
// limit, so no chunk needs a check of its own.
std::size_t ChunkedDecoder::ReadWholeChunks(const char* data, std::size_t size, BodyData& out) {
  const std::size_t maxDigits = std::min(kMaxFastDigits, maxLineBytes_);
  const auto span = static_cast<std::size_t>(std::min<std::uint64_t>(size, out.Room()));
  if (lines_.Kept() != 0 || maxDigits == 0 || span < kFastMargin) return 0;
  const char* const end = data + span;
  const char* const lastStart = end - kFastMargin;  // of a chunk that the loop reads
  const char* chunk = nullptr;
  std::size_t chunkSize = WholeChunkAt(data, end, maxDigits, chunk);
  if (chunkSize == 0) return 0;

  // The data of the chunks is no larger than the piece.
  char* const first = out.GatherRoom(span + kSmallChunk);
  char* copy = first;
  const char* at = data;
  do {
    if (chunkSize <= kSmallChunk) {
      std::memcpy(copy, chunk, kSmallChunk);
    } else {
      std::memcpy(copy, chunk, chunkSize);
    }
    copy += chunkSize;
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
        std::memcpy(copy, at + lineBytes, kSmallChunk);
        copy += chunkSize;
        at += stride;
      }
    } else {
      at = next;
    }
  } while (at <= lastStart && (chunkSize = WholeChunkAt(at, end, maxDigits, chunk)) != 0);

  out.Gathered(static_cast<std::size_t>(copy - first));
  return static_cast<std::size_t>(at - data);
}

DecodeStep ChunkedDecoder::ReadSizeLine(const char* data, std::size_t size) {
  const LineReader::Step step = lines_.Take(data, size);
  if (step.tooLong) return {step.used, BodyStatus::TooLarge};
  if (!step.line) return {step.used};
  return {step.used, OnSizeLine(*step.line)};
}

BodyStatus ChunkedDecoder::OnSizeLine(std::string_view line) {
  if (line.empty() || HexValue(line[0]) < 0) return BodyStatus::NotChunked;
  std::uint64_t size = 0;
  for (std::size_t i = 0; i < line.size() && HexValue(line[i]) >= 0; ++i) {
    size = std::min(kReplyNumberCap, size * 16 + static_cast<std::uint64_t>(HexValue(line[i])));
  }
  if (size == 0) return BodyStatus::Ended;
  chunk_ = SizedBodyDecoder(size);
  next_ = Next::Data;
  return BodyStatus::Reading;
}

DecodeStep ChunkedDecoder::ReadData(const char* data, std::size_t size, BodyData& out) {
  DecodeStep step = chunk_.Feed(data, size, out);
  if (step.status == BodyStatus::Ended) {
    next_ = Next::DataEnd;
    step.status = BodyStatus::Reading;
  }
  return step;
}

// Whatever stands between the chunk's data and its line end is passed over.
DecodeStep ChunkedDecoder::ReadDataEnd(const char* data, std::size_t size) {
  const LineReader::Step step = lines_.Take(data, size);
  if (step.tooLong) return {step.used, BodyStatus::TooLarge};
  if (step.line) next_ = Next::SizeLine;
  return {step.used};
}

}  // namespace updater
