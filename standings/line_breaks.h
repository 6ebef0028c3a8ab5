#pragma once
// The line break of every text read here: CR LF, a lone LF or a lone CR (so LF
// CR is two breaks), each break ending at its last byte.

namespace updater::line_breaks {

constexpr char kLf = '\n';
constexpr char kCr = '\r';

// Whether `byte`, followed by `next`, is the last byte of a line break.
constexpr bool EndsBreak(char byte, char next) {
  return byte == kLf || (byte == kCr && next != kLf);
}

}  // namespace updater::line_breaks
