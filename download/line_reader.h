#pragma once
// The lines of a reply (its header's and its chunks' size lines), one at a
// time up to its LF. A line that lies whole in the piece is read where it
// lies; only the start of a line cut by the piece's end is kept, and never
// more than the line limit of it.

#include <cstddef>
#include <cstring>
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

// In the header, so that the readers' loops over the lines inline it.
inline LineReader::Step LineReader::Take(const char* data, std::size_t size) {
  if (lineGiven_) {
    kept_.clear();
    lineGiven_ = false;
  }
  const char* newline = static_cast<const char*>(std::memchr(data, '\n', size));
  const std::size_t lineBytes = newline ? static_cast<std::size_t>(newline - data) : size;
  Step step;
  step.used = newline ? lineBytes + 1 : size;
  // One byte beyond the line limit may be the CR of the line end.
  if (kept_.size() + lineBytes > maxLineBytes_ + 1) {
    step.tooLong = true;
    return step;
  }
  if (!newline) {
    kept_.append(data, lineBytes);
    return step;
  }
  std::string_view line(data, lineBytes);
  if (!kept_.empty()) line = kept_.append(line);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > maxLineBytes_) {
    step.tooLong = true;
  } else {
    step.line = line;
  }
  lineGiven_ = true;
  return step;
}

}  // namespace updater
