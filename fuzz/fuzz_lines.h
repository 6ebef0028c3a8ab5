#pragma once
// Reference line splitting for the fuzz targets' own checks.

#include <string_view>
#include <vector>

namespace updater::fuzz {

// Lines cut at CR LF, lone LF and lone CR, without their breaks; no empty line
// after a final break.
inline std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace updater::fuzz
