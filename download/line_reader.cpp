#include "download/line_reader.h"

#include <cstring>

namespace updater {

LineReader::Step LineReader::Take(const char* data, std::size_t size) {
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
