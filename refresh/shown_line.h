#pragma once
// A line of kept bytes as the window shows it. The text controls lay out a
// line in time that grows with the square of its length, and a page can hold
// a name of many megabytes; so a line too long to read on screen shows only
// its beginning and its end, with the count of the bytes left out between.
// The file and the member rows keep every byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace updater {

// Lines up to this length show whole.
inline constexpr std::size_t kLongestShownLine = 512;

// Appends `line` (one line, without its line end) as it is shown: whole, or
// its first 256 and last 128 bytes around " … N bytes not shown … ". Neither
// cut splits a UTF-8 character.
void AppendShownLine(std::string& shown, std::string_view line);

// "… N bytes not shown …", for the bytes left out at one place.
std::string NotShownNote(std::size_t bytes);

// `line` as it is shown.
std::string ShownLine(std::string_view line);

// Each line of `text` as it is shown, the line ends (LF or CR LF) kept.
std::string ShownLines(std::string_view text);

}  // namespace updater
