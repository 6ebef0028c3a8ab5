#pragma once
// The status texts of a page read that did not reach its end, composed from
// what the reader gives: the kind of stop, its line and its detail.

#include <string>

#include "standings/page_read.h"

namespace updater {

// "Page read stopped at line 12: <reason>" for a stop in the page, "The site
// answered: <error>" or "No pool 3 in this export (pools: 1 Default, 2
// Events)"; empty for a read to the end. The bytes are the page's, UTF-8 as
// far as it is.
std::string ReadStopText(const PageRead& read);

}  // namespace updater
