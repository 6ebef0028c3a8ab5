#include "app/read_texts.h"

#include "standings/locale_number.h"
#include "standings/classic_page_reader.h"

namespace updater {

namespace {

// "Page read stopped at line 12: <reason>".
std::string PageReadStopped(std::size_t line, const std::string& reason) {
  return "Page read stopped at line " + std::to_string(line) + ": " + reason;
}

// A member link among the last seven lines: the line the points were looked
// for on, counted from 0, is past the page's last.
std::string MissingPointsLineReason(std::size_t linkLine) {
  return "List index out of bounds (" + std::to_string(linkLine - 1 + kPointsLineDistance) + ")";
}

// "No pool 3 in this export (pools: 1 Default, 2 Events)".
std::string NoPoolText(const PageRead& read) {
  std::string text = "No pool " + read.detail + " in this export (pools: ";
  if (read.pools.empty()) text += "none";
  for (std::size_t i = 0; i < read.pools.size(); ++i) {
    if (i > 0) text += ", ";
    text += read.pools[i].id + " " + read.pools[i].name;
  }
  return text + ")";
}

}  // namespace

std::string ReadStopText(const PageRead& read) {
  switch (read.stop) {
    case ReadStop::kNone:
      return {};
    case ReadStop::kPointsLineMissing:
      return PageReadStopped(read.stopLine, MissingPointsLineReason(read.stopLine));
    case ReadStop::kPointsNotANumber:
      return PageReadStopped(read.stopLine, ConvertErrorMessage(read.detail));
    case ReadStop::kDocumentFault:
      return PageReadStopped(read.stopLine, read.detail);
    case ReadStop::kSiteAnswer:
      return "The site answered: " + read.detail;
    case ReadStop::kNoPool:
      return NoPoolText(read);
  }
  return {};
}

}  // namespace updater
