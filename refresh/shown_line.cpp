/*
 * Shortens long lines to a head, a note and a tail. ShownLines splits a text at its line feeds and
 * sends the lines through AppendShownLine, which makes the cut.
 */
#include "refresh/shown_line.h"

#include "text/utf8_text.h"

namespace updater {
namespace {

// Head and tail together are 384 bytes, under the 512 that show whole, so the two cuts cannot
// meet.
constexpr std::size_t kShownHead = 256;
constexpr std::size_t kShownTail = 128;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026 in UTF-8

// A cut at a UTF-8 continuation byte would split a character: the head ends
// before the character and the tail begins after it, at most three bytes on.
std::size_t BackToCharacterStart(std::string_view line, std::size_t at) {
  for (int moved = 0; moved < 3 && at > 0 && IsUtf8Continuation(line[at]); ++moved) --at;
  return at;
}

std::size_t OnToCharacterStart(std::string_view line, std::size_t at) {
  for (int moved = 0; moved < 3 && at < line.size() && IsUtf8Continuation(line[at]); ++moved) ++at;
  return at;
}

}  // namespace

void AppendShownLine(std::string& shown, std::string_view line) {
  if (line.size() <= kLongestShownLine) {
    shown.append(line);
    return;
  }
  const std::size_t headEnd = BackToCharacterStart(line, kShownHead);
  // A line of 1000 ASCII bytes gives a head end of 256 and a tail start of 872, so the note counts
  // 616 bytes.
  const std::size_t tailStart = OnToCharacterStart(line, line.size() - kShownTail);
  shown.append(line.substr(0, headEnd)).append(" ");
  shown.append(NotShownNote(tailStart - headEnd));
  shown.append(" ").append(line.substr(tailStart));
}

std::string NotShownNote(std::size_t bytes) {
  std::string note(kEllipsis);
  note.append(" ").append(std::to_string(bytes)).append(" bytes not shown ");
  return note.append(kEllipsis);
}

std::string ShownLine(std::string_view line) {
  std::string shown;
  AppendShownLine(shown, line);
  return shown;
}

std::string ShownLines(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const std::size_t lineFeed = text.find('\n');
    const std::size_t next = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
    std::string_view line = text.substr(0, lineFeed);
    if (line.ends_with('\r')) line.remove_suffix(1);
    AppendShownLine(shown, line);
    // `line` may have lost its CR, so this adds what was cut off: CR LF, LF, a lone final CR or
    // nothing.
    shown.append(text.substr(line.size(), next - line.size()));
    text.remove_prefix(next);
  }
  return shown;
}

}  // namespace updater
