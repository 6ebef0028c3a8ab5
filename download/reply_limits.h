#pragma once
// The limits that one reply is read within, and the cap on the numbers it
// gives.

#include <cstddef>
#include <cstdint>

namespace updater {

struct ReplyLimits {
  std::size_t maxLineBytes = 64 * 1024;    // any one line, without its line end
  std::size_t maxHeaderBytes = 64 * 1024;  // one header: status line, fields and line ends
  std::size_t maxHeaderLines = 100;        // field lines of one header
  int maxInterimReplies = 10;              // 1xx replies (but 101) before the final one
  std::uint64_t maxBodyBytes = std::uint64_t{256} * 1024 * 1024;
};

// A length or a chunk size this large is beyond any limit and is kept as this
// value, which also stands for any larger one; capping them keeps the sums exact.
inline constexpr std::uint64_t kReplyNumberCap = std::uint64_t{1} << 60;

}  // namespace updater
