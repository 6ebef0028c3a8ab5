// The status texts made of a reader's stop: each kind of stop, its line and its detail.

#include "app/status_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace updater {
namespace {

struct TextCase {
  const char* what;
  PageRead read;
  std::string text;
};

TEST(ReadStopText, SaysHowEachReadEnded) {
  const std::vector<ListedPool> twoPools = {{"1", "Default"}, {"2", "Events"}};
  const std::vector<TextCase> cases = {
      {"read to the end", {{{"Aldric", "1"}}, ReadStop::kNone, 0, "", {}}, ""},
      {"a member link among the last seven lines: the line looked for, counted from 0",
       {{}, ReadStop::kPointsLineMissing, 9, "", {}},
       "Page read stopped at line 9: List index out of bounds (15)"},
      {"... on the first line",
       {{}, ReadStop::kPointsLineMissing, 1, "", {}},
       "Page read stopped at line 1: List index out of bounds (7)"},
      {"points that are no number",
       {{}, ReadStop::kPointsNotANumber, 17, "12,34,50", {}},
       "Page read stopped at line 17: '12,34,50' is not a valid floating point value"},
      {"a faulty export",
       {{}, ReadStop::kDocumentFault, 4, "byte EB hex is not UTF-8", {}},
       "Page read stopped at line 4: byte EB hex is not UTF-8"},
      {"the site's answer",
       {{}, ReadStop::kSiteAnswer, 0, "access denied", {}},
       "The site answered: access denied"},
      {"a pool the export lacks",
       {{}, ReadStop::kNoPool, 0, "3", twoPools},
       "No pool 3 in this export (pools: 1 Default, 2 Events)"},
      {"... in an export without pools",
       {{}, ReadStop::kNoPool, 0, "\"x\"", {}},
       "No pool \"x\" in this export (pools: none)"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(ReadStopText(c.read), c.text) << c.what;
}

}  // namespace
}  // namespace updater
