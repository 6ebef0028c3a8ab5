#pragma once
// The lines of a reply (its header's and its chunks' size lines), one at a
// time up to its LF. A line that lies whole in the piece is read where it
// lies; only the start of a line cut by the piece's end is kept, and never
// more than the line limit of it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

class LineReader {
 public:
  explicit LineReader(std::size_t maxLineBytes) : maxLineBytes_(maxLineBytes) {}

  struct Step {
    std::size_t used = 0;  // of the piece: up to and with the LF, or all of it
    bool tooLong = false;  // the line is beyond the limit
    // A whole line without its line end, valid until the next Take.
    std::optional<std::string_view> line;
  };
  Step Take(const char* data, std::size_t size);

  // The bytes kept of a line that the pieces before cut.
  std::size_t Kept() const { return lineGiven_ ? 0 : kept_.size(); }

 private:
  std::size_t maxLineBytes_;
  std::string kept_;
  bool lineGiven_ = false;  // the kept bytes are a whole line that Take gave
};

}  // namespace updater
