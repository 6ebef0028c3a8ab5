#pragma once
// The body of a reply, by its framing: a decoder for each (by its length, in
// chunks, until the close), each taking the body's bytes from the front of a
// piece and putting the body's data into one BodyData, which holds the body
// to its limit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "download/line_reader.h"

namespace updater {

// The body data of the piece being fed, and the count and the limit of the
// whole body. The data of one piece is one stretch: where it lies in the
// piece while it is one stretch there, else gathered into a buffer of its own.
class BodyData {
 public:
  explicit BodyData(std::uint64_t maxBytes) : maxBytes_(maxBytes) {}

  std::uint64_t Bytes() const { return bytes_; }
  // How many more bytes the limit lets in.
  std::uint64_t Room() const { return maxBytes_ - bytes_; }

  // Adds what the limit lets in of the `size` bytes at `data`; returns how many.
  std::size_t Add(const char* data, std::size_t size);
  // Room for `size` more bytes at the gathered data's end, for a decoder that
  // copies the data itself; Gathered then counts what it wrote there.
  char* GatherRoom(std::size_t size);
  void Gathered(std::size_t size);
  // The piece's data, valid until the next piece's data is added.
  std::string_view TakePiece();

 private:
  std::uint64_t maxBytes_;
  std::uint64_t bytes_ = 0;
  // The first stretch where it lies, or, once there is more, all of it gathered.
  std::string_view pending_;
  bool gathering_ = false;
  std::unique_ptr<char[]> gathered_;
  std::size_t gatheredSize_ = 0;
  std::size_t gatheredCapacity_ = 0;
};

enum class BodyStatus {
  Reading,
  Ended,
  NotChunked,  // a chunk size is not hexadecimal
  TooLarge,    // the body went beyond its limit
};

struct DecodeStep {
  std::size_t used = 0;  // of the piece
  BodyStatus status = BodyStatus::Reading;
};

// Every byte up to the close is body.
class UntilCloseDecoder {
 public:
  DecodeStep Feed(const char* data, std::size_t size, BodyData& out);
};

// Exactly `length` bytes are body; the bytes after them are not.
class SizedBodyDecoder {
 public:
  explicit SizedBodyDecoder(std::uint64_t length) : remaining_(length) {}
  DecodeStep Feed(const char* data, std::size_t size, BodyData& out);

 private:
  std::uint64_t remaining_;
};

// Chunks, each a hexadecimal size, the rest of its size line, the data and a
// line end: only the data is body, and the chunk of size 0 ends it.
class ChunkedDecoder {
 public:
  explicit ChunkedDecoder(std::size_t maxLineBytes);
  DecodeStep Feed(const char* data, std::size_t size, BodyData& out);

 private:
  enum class Next { SizeLine, Data, DataEnd };

  DecodeStep Step(const char* data, std::size_t size, BodyData& out);
  std::size_t ReadWholeChunks(const char* data, std::size_t size, BodyData& out);
  DecodeStep ReadSizeLine(const char* data, std::size_t size);
  BodyStatus OnSizeLine(std::string_view line);
  DecodeStep ReadData(const char* data, std::size_t size, BodyData& out);
  DecodeStep ReadDataEnd(const char* data, std::size_t size);

  std::size_t maxLineBytes_;
  LineReader lines_;
  Next next_ = Next::SizeLine;
  SizedBodyDecoder chunk_{0};  // the data of the current chunk
};

}  // namespace updater
