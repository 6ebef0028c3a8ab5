#pragma once
// What a page reader gives: the rows it read, how the read ended, where, and
// the stop's detail, kept apart from the texts the front ends make of them.
// Both readers, the classic page's and the points export's, give it.

#include <cstddef>
#include <string>
#include <vector>

#include "standings/member_row.h"

namespace updater {

enum class ReadStop {
  kNone,               // the page was read to its end
  kPointsLineMissing,  // a classic page's member link among its last seven lines
  kPointsNotANumber,   // a points text that is no number; the rows before it stay
  kDocumentFault,      // an export that is not well formed or goes past a limit; the rows before it
                       // stay
  kSiteAnswer,         // an export in which the site refused, with status 0; no rows
  kNoPool,             // an export without the pool asked for; no rows
};

// A pool that an export lists, as it writes it.
struct ListedPool {
  std::string id;
  std::string name;
  bool operator==(const ListedPool&) const = default;
};

struct PageRead {
  std::vector<MemberRow> rows;  // in page order
  ReadStop stop = ReadStop::kNone;
  std::size_t stopLine = 0;  // the line of a stop with a line, counted from 1
  // kPointsNotANumber: the points text (with the decimal separator) as the
  // reader quotes it; kDocumentFault: the reason; kSiteAnswer: the site's
  // error text; kNoPool: the pool id as the request shows it.
  std::string detail;
  std::vector<ListedPool> pools;  // kNoPool: the pools the export lists

  // The page was read to its end.
  bool ok() const { return stop == ReadStop::kNone; }
};

}  // namespace updater
