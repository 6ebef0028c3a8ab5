#pragma once
// What a page reader gives: the rows it read, how the read ended, where, and
// the stop's detail as codes and the page's own text, kept apart from the
// sentences the front ends make of them.
// Both readers, the classic page's and the points export's, give it.

#include <cstddef>
#include <string>
#include <utility>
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

// What made an export's document faulty (ReadStop::kDocumentFault).
enum class DocumentFault {
  kNone,
  kXml,                      // not well formed; `detail` holds the XML reader's own words
  kNotUtf8,                  // a byte that is no part of UTF-8: `byte`
  kUnsupportedEncoding,      // the declaration names an encoding in `detail` that is not read
  kTooManyEntityReferences,  // beyond kMaxEntityReferences
  kTooDeep,                  // elements nested beyond kMaxExportDepth
  kRootNotResponse,          // the reader met another first element than the bytes showed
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
  // The page's own text of the stop: kPointsNotANumber: the points text
  // (with the decimal separator) as the reader quotes it; kDocumentFault:
  // what `fault` says it holds; kSiteAnswer: the site's error text; kNoPool:
  // the pool id as the request shows it.
  std::string detail;
  std::vector<ListedPool> pools;               // kNoPool: the pools the export lists
  DocumentFault fault = DocumentFault::kNone;  // kDocumentFault: what was wrong
  unsigned char byte = 0;                      // DocumentFault::kNotUtf8: the byte

  // The page was read to its end.
  bool ok() const { return stop == ReadStop::kNone; }
};

// `read`, its rows kept, stopped by `stop` on `line` (counted from 1).
inline PageRead StoppedAt(PageRead read, ReadStop stop, std::size_t line, std::string detail = {}) {
  read.stop = stop;
  read.stopLine = line;
  read.detail = std::move(detail);
  return read;
}

}  // namespace updater
