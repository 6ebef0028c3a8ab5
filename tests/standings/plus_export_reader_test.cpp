/*
 * Checks the three steps by which an XML points export is read: telling from the body that it is
 * one, taking the wanted pool from the address fragment, and reading the members' rows. Each step
 * has its own table of cases, and the last test chains all three, as a body must first be
 * recognized and the parsed fragment is an argument of the read. A read that stops early still
 * returns a result, so the cases compare the rows gathered so far together with the reason, line
 * and detail of the stop.
 */
#include "standings/plus_export_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testdata/points_export.h"

namespace updater {
namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

using testdata::ExportPlayer;
using testdata::PointsExport;

TEST(IsPointsExport, LooksAtTheFirstElementAfterTheProlog) {
  struct Case {
    const char* what;
    std::string body;
    bool isExport;
  };
  // What follows the root's name decides: a blank, '/', '>' or the body's end lets it count, while
  // a further letter makes it another name. The two bodies with zero bytes are given their length,
  // 20, because a string built from the literal alone would end at the first zero.
  const std::vector<Case> cases = {
      {"the bare root", "<response/>", true},
      {"blanks, a byte-order mark, the declaration",
       " \r\n\xEF\xBB\xBF\n" + std::string(kDeclaration) + "<response>", true},
      {"comments and processing instructions", "<!-- <html> --><?php echo '<html>'; ?>\n<response>",
       true},
      {"a document type with an internal subset holding '>' and ']'",
       "<!DOCTYPE response [<!ENTITY a \"]>\"><!-- ]> --><?pi ]> ?>]>\n<response>", true},
      {"a root with attributes", "<response\tversion=\"2\">", true},
      {"bytes that are no UTF-8 after the root's name", "<response>\xEB\xFF", true},
      {"a root cut short after its name", "<response", true},
      {"another root", "<html><response>", false},
      {"a longer name", "<responses>", false},
      {"a name with a prefix", "<x:response>", false},
      {"text before the root", "ok<response>", false},
      {"an unclosed comment", "<!-- <response>", false},
      {"an unclosed document type", "<!DOCTYPE response [ <response>", false},
      {"UTF-16", std::string("<\0r\0e\0s\0p\0o\0n\0s\0e\0>\0", 20), false},
      {"a zero byte ends the page before the root", std::string("<!-- \0 --><response>", 20),
       false},
      {"an empty body", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPointsExport(c.body), c.isExport) << c.what;
}

// There are two levels of optional. An empty result means that the fragment asks for no pool,
// while a result with an empty id means that it asks for one by something that is no usable
// number, which the reader must report and not ignore.
TEST(PoolFromFragment, ReadsADecimalIdWithBlanksAround) {
  struct Case {
    std::string fragment;
    std::optional<std::uint64_t> id;
    std::string shown;
  };
  // A number is shown in its plain form, so 03 between blanks becomes 3. Other text is shown in
  // quotes with its blanks kept, and cut to 40 characters and three dots when longer. The largest
  // 64-bit value is still an id; one more overflows and is treated as text.
  const std::vector<Case> cases = {
      {"pool=3", 3, "3"},
      {"pool= \t03\t ", 3, "3"},
      {"pool=18446744073709551615", UINT64_MAX, "18446744073709551615"},
      {"pool=", std::nullopt, "\"\""},
      {"pool= ", std::nullopt, "\" \""},
      {"pool=-1", std::nullopt, "\"-1\""},
      {"pool=3a", std::nullopt, "\"3a\""},
      {"pool=1 2", std::nullopt, "\"1 2\""},
      {"pool=18446744073709551616", std::nullopt, "\"18446744073709551616\""},
      {"pool=" + std::string(50, 'x'), std::nullopt, "\"" + std::string(40, 'x') + "...\""},
  };
  for (const Case& c : cases) {
    const std::optional<PoolRequest> pool = PoolFromFragment(c.fragment);
    // An ASSERT and not an EXPECT, since the lines below dereference the optional and the test has
    // to end here if it is empty.
    ASSERT_TRUE(pool.has_value()) << c.fragment;
    EXPECT_EQ(pool->id, c.id) << c.fragment;
    EXPECT_EQ(pool->shown, c.shown) << c.fragment;
  }
  // The key has to match exactly from the fragment's first character, in case and in length.
  for (const char* other : {"", "top", "Pool=3", " pool=3", "pools=3"})
    EXPECT_FALSE(PoolFromFragment(other).has_value()) << other;
}

// The last members have defaults, so a row names pools, a fault or a byte only when it expects
// them.
struct ReadCase {
  const char* what;
  std::string body;
  std::string fragment;
  std::vector<MemberRow> rows;
  ReadStop stop;
  // Counted from 1; 0 when there is no stop or when the stop belongs to no line, as with a missing
  // pool or the site's error.
  std::size_t stopLine;
  // Depends on the stop: the pool as shown, the encoding's name or the site's message.
  std::string detail;
  std::vector<ListedPool> pools = {};
  DocumentFault fault = DocumentFault::kNone;
  unsigned char byte = 0;  // of kNotUtf8
};

std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// `text` inside `levels` elements.
std::string Nested(int levels, const std::string& text) {
  // Four levels already enclose a player's name, the root's included, so 252 more reach the 256
  // that are read and 253 go one past it.
  return Repeated("<b>", levels) + text + Repeated("</b>", levels);
}

// Opening tags only, never closed: the depth limit has to stop the read long before the missing
// end tags matter. It must stay above kReads, as objects at namespace scope in one file are built
// in the order they are written.
const std::string kMillionLevels = Repeated("<b>", 1000000);

const std::vector<ReadCase> kReads = {
    {"players in order",
     PointsExport(ExportPlayer("Aldric", "152.5") + ExportPlayer("Zo\xC3\xAB", "-3")),
     "",
     {{"Aldric", "152"}, {"Zo\xC3\xAB", "-3"}},
     ReadStop::kNone,
     0,
     ""},
    {"a field's text from its children and references, however nested",
     PointsExport(ExportPlayer("<b>Al<i>d</i></b>ric&#1051;", "1")),
     "",
     {{"Aldric\xD0\x9B", "1"}},
     ReadStop::kNone,
     0,
     ""},
    {"the pool asked for, by its number",
     PointsExport(ExportPlayer("Aldric", "1") + ExportPlayer("Cyra", "7", "02")),
     "pool=2",
     {{"Cyra", "7"}},
     ReadStop::kNone,
     0,
     ""},
    {"a pool the export lacks",
     PointsExport(ExportPlayer("Aldric", "1")),
     "pool= 3",
     {},
     ReadStop::kNoPool,
     0,
     "3",
     {{"1", "Default"}, {"2", "Events"}}},
    {"a pool id that is no number",
     PointsExport(ExportPlayer("Aldric", "1")),
     "pool=x",
     {},
     ReadStop::kNoPool,
     0,
     "\"x\"",
     {{"1", "Default"}, {"2", "Events"}}},
    {"an export without a pool list",
     std::string(kDeclaration) + "<response><players/></response>",
     "pool=1",
     {},
     ReadStop::kNoPool,
     0,
     "1"},
    {"a byte that is no UTF-8",
     PointsExport(ExportPlayer("Aldric", "1") + ExportPlayer("Zo\xEB", "2")),
     "",
     {{"Aldric", "1"}},
     ReadStop::kDocumentFault,
     4,
     "",
     {},
     DocumentFault::kNotUtf8,
     0xEB},
    {"... under a declared ISO-8859-1 is its letter",
     "<?xml version='1.0' encoding='iso-8859-1'?>\n<response><players>\n" +
         ExportPlayer("Zo\xEB", "2") + "</players></response>",
     "",
     {{"Zo\xC3\xAB", "2"}},
     ReadStop::kNone,
     0,
     ""},
    {"an encoding the reader does not take",
     "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<response/>",
     "",
     {},
     ReadStop::kDocumentFault,
     1,
     "UTF-16",
     {},
     DocumentFault::kUnsupportedEncoding},
    {"a million levels in a name",
     PointsExport(ExportPlayer("Aldric", "1") + ExportPlayer(kMillionLevels, "2")),
     "",
     {{"Aldric", "1"}},
     ReadStop::kDocumentFault,
     4,
     "",
     {},
     DocumentFault::kTooDeep},
    {"a name 256 levels deep, the root's level counted, is read",
     PointsExport(ExportPlayer(Nested(252, "Deep"), "1")),
     "",
     {{"Deep", "1"}},
     ReadStop::kNone,
     0,
     ""},
    {"one level more is not",
     PointsExport(ExportPlayer(Nested(253, "Deep"), "1")),
     "",
     {},
     ReadStop::kDocumentFault,
     3,
     "",
     {},
     DocumentFault::kTooDeep},
    {"a million levels in the status",
     std::string(kDeclaration) + "<response><status>" + kMillionLevels,
     "",
     {},
     ReadStop::kDocumentFault,
     2,
     "",
     {},
     DocumentFault::kTooDeep},
    {"a million levels below the root",
     std::string(kDeclaration) + "<response>" + kMillionLevels,
     "",
     {},
     ReadStop::kDocumentFault,
     2,
     "",
     {},
     DocumentFault::kTooDeep},
    {"the site's error",
     std::string(kDeclaration) + "<response><status>0</status><error>no</error></response>",
     "",
     {},
     ReadStop::kSiteAnswer,
     0,
     "no"},
};

TEST(ReadPointsExport, ReadsEachShapeOfExport) {
  for (const ReadCase& c : kReads) {
    ASSERT_TRUE(IsPointsExport(c.body)) << c.what;
    // With floats off, the fraction is dropped, which is why 152.5 is expected as 152.
    const PageRead result = ReadPointsExport(c.body, PoolFromFragment(c.fragment), '.', false);
    EXPECT_EQ(result.rows, c.rows) << c.what;
    EXPECT_EQ(result.stop, c.stop) << c.what;
    EXPECT_EQ(result.stopLine, c.stopLine) << c.what;
    EXPECT_EQ(result.detail, c.detail) << c.what;
    EXPECT_EQ(result.pools, c.pools) << c.what;
    EXPECT_EQ(result.fault, c.fault) << c.what;
    EXPECT_EQ(result.byte, c.byte) << c.what;
  }
}

}  // namespace
}  // namespace updater
