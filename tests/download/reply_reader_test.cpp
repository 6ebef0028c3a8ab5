/*
 * Feeds ReplyReader written-out HTTP replies and checks the body events, state, fault and header
 * that come out. ReadInPieces cuts a row's stream, collects the body through BodyRecorder and
 * returns an Outcome, which ExpectOutcome compares with the row. Each row runs whole, cut in two
 * at each inner position and byte by byte, so a result that depends on how the stream is cut
 * fails. The last test uses a reader with its default limits and streams that meet or just pass
 * them.
 */
#include "download/reply_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace updater {
namespace {

using namespace std::string_literals;

// Records what each piece gave of the body; data pieces are joined, since how
// the bytes are cut into pieces is not part of the result.
struct BodyRecorder {
  // Fed as "hel" and "lo", a body gives "begin", "data:hello", "end", the same list as when it is
  // fed at once.
  std::vector<std::string> events;
  void Add(const BodyBatch& batch) {
    // One batch can carry the start, data and end together, so they are recorded in that order. A
    // batch that repeated an earlier start would show up as a second "begin".
    if (batch.begins) events.push_back("begin");
    if (!batch.data.empty()) {
      // The search from position 0 asks whether the last entry starts with "data:"; if so, the
      // bytes join it. The test for an empty list comes first because back() on an empty vector is
      // undefined, and data without a "begin" should be recorded, not crash.
      if (events.empty() || events.back().rfind("data:", 0) != 0) events.push_back("data:");
      events.back() += batch.data;
    }
    // Data given after this would open a new "data:" entry, since the last one is then "end".
    // Bytes delivered too late therefore can't hide in the joined data.
    if (batch.ends) events.push_back("end");
  }
};

// Rows fill the fields by position, so their order is part of the table: a row that sets limits
// must also spell out the status and location before them. A new field belongs at the end, with a
// default.
struct ReaderCase {
  const char* label;
  // Text such as "EXTRA" after a complete reply must not reach the body. A stream with a zero byte
  // needs the s suffix, since a string made from a plain literal would stop at that byte.
  std::string stream;
  // When false, Close is never called, so Complete has to follow from the bytes alone. A body
  // without a length or chunks then stays at Reading with no "end".
  bool closeAfter;  // the connection ends after the stream
  std::vector<std::string> events;
  ReplyState state;
  ReplyFault fault = ReplyFault::None;
  // A 0 skips the check of status and location. Any other value also demands that the header was
  // read, even where the reply fails later in its body.
  int status = 0;  // checked when the header was read
  // Compared whenever status is set, so a row that leaves it out demands that no location is
  // reported.
  std::optional<std::string> location = std::nullopt;
  // A line is measured without its CR LF: "X-Long: 0123456" is 15 bytes and fits maxLineBytes 15.
  // A header is measured with its line ends and blank line: 16 + 15 + 2 = 33. The line count
  // leaves out the status line and the blank line, and the interim count leaves out the final
  // reply. A body too large still gives what fits: with 4, chunks of 1, 1 and 3 bytes give "abcd".
  ReplyLimits limits = {};
  // Set only in rows that fail with ClosedInBody. "partial" with a Content-Length of 100 gives 7
  // received and 100 declared; a chunked body has no declared total, so that part is empty. For
  // chunks, received counts data only, not size lines.
  std::optional<BodyCutShort> cut = std::nullopt;  // how far a body cut short got
};

// What one run left behind, held by value because the reader it came from ends with ReadInPieces.
struct Outcome {
  std::vector<std::string> events;
  ReplyState state;
  ReplyFault fault;
  bool headerRead;
  ReplyHeader header;
  std::optional<BodyCutShort> cut;
};

// Keeps whole streams, some with raw control bytes, out of the test output.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.label; }

// Each cut is an offset into the stream where one piece ends and the next begins. The cuts must
// ascend and stay within the stream, or the unsigned to - from wraps round. For 10 bytes, {3}
// feeds 0 to 3 and 3 to 10; {} feeds all 10 at once.
Outcome ReadInPieces(const ReaderCase& c, const std::vector<std::size_t>& cuts) {
  BodyRecorder recorder;
  ReplyReader reader(c.limits);
  std::size_t from = 0;
  for (std::size_t to : cuts) {
    reader.Feed(c.stream.data() + from, to - from);
    // Taken after each Feed, so that each batch holds only what that piece added. Pieces keep
    // coming after the reply is complete or has failed, and these must add no events.
    recorder.Add(reader.Body());
    from = to;
  }
  // The rest after the last cut. For the empty stream this is a Feed of zero bytes, which must
  // change nothing.
  reader.Feed(c.stream.data() + from, c.stream.size() - from);
  recorder.Add(reader.Body());
  if (c.closeAfter) {
    reader.Close();
    // A body that runs until the close gets its "end" only from Close, so the batch has to be
    // taken once more. For a body cut short this batch must bring no "end".
    recorder.Add(reader.Body());
  }
  return {recorder.events,     reader.State(),  reader.Fault(),
          reader.HeaderRead(), reader.Header(), reader.CutShort()};
}

// The text in how names the cut, so a failure tells which split of the stream to replay.
void ExpectOutcome(const ReaderCase& c, const Outcome& got, const std::string& how) {
  EXPECT_EQ(got.events, c.events) << how;
  EXPECT_EQ(got.state, c.state) << how;
  EXPECT_EQ(got.fault, c.fault) << how;
  EXPECT_EQ(got.cut.has_value(), c.cut.has_value()) << how;
  // If just one side has a value, the check above has already failed; this test keeps the empty
  // one from being read.
  if (got.cut && c.cut) {
    EXPECT_EQ(got.cut->received, c.cut->received) << how;
    EXPECT_EQ(got.cut->declared, c.cut->declared) << how;
  }
  if (c.status != 0) {
    // ASSERT leaves this function only, so a header that was never read is not compared, while the
    // caller's loop goes on to its next cut.
    ASSERT_TRUE(got.headerRead) << how;
    EXPECT_EQ(got.header.status, c.status) << how;
    EXPECT_EQ(got.header.location, c.location) << how;
  }
}

class ReplyReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReplyReaderTest, WholeStream) {
  ExpectOutcome(GetParam(), ReadInPieces(GetParam(), {}), "whole");
}

// A stream of n bytes gives n - 1 runs, each with a fresh reader. The cut falls once between each
// CR and its LF, inside each chunk size and inside each field name, so the reader must carry a
// half-read element over to the next Feed. An empty stream gives no runs.
TEST_P(ReplyReaderTest, SplitIntoTwoAtEveryPosition) {
  const ReaderCase& c = GetParam();
  for (std::size_t cut = 1; cut < c.stream.size(); ++cut) {
    ExpectOutcome(c, ReadInPieces(c, {cut}), "cut at " + std::to_string(cut));
  }
}

// The cuts 1 to n - 1 make n pieces of one byte: 3 bytes give {1, 2} and the pieces 0-1, 1-2 and
// 2-3. Unlike a single cut, this spreads one line or chunk over many Feed calls.
TEST_P(ReplyReaderTest, ByteByByte) {
  const ReaderCase& c = GetParam();
  std::vector<std::size_t> cuts;
  for (std::size_t cut = 1; cut < c.stream.size(); ++cut) cuts.push_back(cut);
  ExpectOutcome(c, ReadInPieces(c, cuts), "byte by byte");
}

// Not even a "begin": a reply with Content-Length 0 ends without one. A reply that declares 100
// bytes and closes before the first differs, as it has a "begin" but no "end".
const std::vector<std::string> kNoBody = {};

// Repeated("3\r\n\r\nd\r\n", 10) makes ten chunks whose three data bytes are CR, LF and "d".
std::string Repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// Ends with the blank line, so whatever a row appends starts at the first chunk's size line.
const std::string kChunkedHeader = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Streams, ReplyReaderTest,
    ::testing::Values(
        ReaderCase{"LengthWithExtraBytes",
                   "HTTP/1.1 200 OK\r\nCONTENT-length:  5 \r\nServer: x\r\n\r\nhelloEXTRA",
                   false,
                   {"begin", "data:hello", "end"},
                   ReplyState::Complete,
                   ReplyFault::None,
                   200},
        ReaderCase{
            "ChunkedWithExtensions",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n5;name=val\r\nhello\r\n6 ; x\r\n "
            "world\r\nA\r\n\x00\x01\r\n\xff\r\nabc\r\n0\r\nTrailer: t\r\n\r\nEXTRA"s,
            false,
            {"begin", "data:hello world\x00\x01\r\n\xff\r\nabc"s, "end"},
            ReplyState::Complete,
            ReplyFault::None,
            200},
        ReaderCase{"ManyChunksOfMixedShapes",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: "
                   "chunked\r\n\r\n1\r\na\r\n1\r\nb\r\nA\r\n0123456789\r\n"
                   "0000000000000002\r\ncd\r\n3\nefg\n1\r\nh\n2;"
                   "x\r\nij\r\nb\r\nklmnopqrstu\r\n00\r\n\r\nEXTRA",
                   false,
                   {"begin", "data:ab0123456789cdefghijklmnopqrstu", "end"},
                   ReplyState::Complete,
                   ReplyFault::None,
                   200},
        // Long runs of small chunks of one size, broken by other shapes: a
        // data end that is not CR LF, data holding CR LF, a leading zero.
        ReaderCase{"RunsOfSmallChunks",
                   kChunkedHeader + Repeated("1\r\na\r\n", 30) + "1\r\nbc\r\n" +
                       Repeated("3\r\n\r\nd\r\n", 10) + Repeated("7\r\nefghijk\r\n", 8) +
                       "10\r\n0123456789abcdef\r\n11\r\n0123456789abcdefg\r\n" + "01\r\nz\r\n" +
                       Repeated("1\r\ny\r\n", 10) + "1\r\nw\n" + Repeated("2\r\nuv\r\n", 10) +
                       "0\r\n\r\nEXTRA",
                   false,
                   {"begin",
                    "data:" + Repeated("a", 30) + "b" + Repeated("\r\nd", 10) +
                        Repeated("efghijk", 8) + "0123456789abcdef0123456789abcdefgz" +
                        Repeated("y", 10) + "w" + Repeated("uv", 10),
                    "end"},
                   ReplyState::Complete,
                   ReplyFault::None,
                   200},
        ReaderCase{"RunOfSmallChunksBeyondLimitGivesWhatFitsAndNoEnd",
                   kChunkedHeader + Repeated("1\r\na\r\n", 100) + "0\r\n\r\n",
                   true,
                   {"begin", "data:" + Repeated("a", 70)},
                   ReplyState::Failed,
                   ReplyFault::TooLarge,
                   200,
                   std::nullopt,
                   ReplyLimits{.maxBodyBytes = 70}},
        ReaderCase{"ChunkedBeyondLimitGivesWhatFitsAndNoEnd",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: "
                   "chunked\r\n\r\n1\r\na\r\n1\r\nb\r\n3\r\ncde\r\n0\r\n\r\n",
                   true,
                   {"begin", "data:abcd"},
                   ReplyState::Failed,
                   ReplyFault::TooLarge,
                   200,
                   std::nullopt,
                   ReplyLimits{.maxBodyBytes = 4}},
        ReaderCase{"ChunkedWithLengthIgnoresLength",
                   "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: "
                   "chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n",
                   false,
                   {"begin", "data:abcd", "end"},
                   ReplyState::Complete,
                   ReplyFault::None,
                   200},
        ReaderCase{"BodyUntilClose",
                   "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nall of it\r\n",
                   true,
                   {"begin", "data:all of it\r\n", "end"},
                   ReplyState::Complete,
                   ReplyFault::None,
                   200},
        ReaderCase{"BodyUntilCloseNotYetClosed",
                   "HTTP/1.0 200 OK\r\n\r\nsome",
                   false,
                   {"begin", "data:some"},
                   ReplyState::Reading,
                   ReplyFault::None,
                   200},
        // A length that is no decimal number leaves the body's end unknown,
        // even where the close comes after what looks like the whole body.
        ReaderCase{"NonDecimalLengthFailsTheReply",
                   "HTTP/1.0 200 OK\r\nContent-Length: 1e3\r\n\r\nabc", true, kNoBody,
                   ReplyState::Failed, ReplyFault::InvalidLength},
        // A close short of the declared length or of the last chunk fails the
        // reply, and its body gets no end; at the exact length it is whole.
        ReaderCase{"DeclaredLengthCutShortByClose",
                   "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\npartial",
                   true,
                   {"begin", "data:partial"},
                   ReplyState::Failed,
                   ReplyFault::ClosedInBody,
                   200,
                   std::nullopt,
                   {},
                   BodyCutShort{7, 100}},
        ReaderCase{"DeclaredLengthOneByteShort",
                   "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n123456789",
                   true,
                   {"begin", "data:123456789"},
                   ReplyState::Failed,
                   ReplyFault::ClosedInBody,
                   200,
                   std::nullopt,
                   {},
                   BodyCutShort{9, 10}},
        ReaderCase{"DeclaredLengthExactThenClose",
                   "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n1234567890",
                   true,
                   {"begin", "data:1234567890", "end"},
                   ReplyState::Complete,
                   ReplyFault::None,
                   200},
        ReaderCase{"CloseBeforeAnyBodyByteOfADeclaredLength",
                   "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n",
                   true,
                   {"begin"},
                   ReplyState::Failed,
                   ReplyFault::ClosedInBody,
                   200,
                   std::nullopt,
                   {},
                   BodyCutShort{0, 100}},
        ReaderCase{"ChunkedCutInsideAChunk",
                   kChunkedHeader + "8\r\nabc",
                   true,
                   {"begin", "data:abc"},
                   ReplyState::Failed,
                   ReplyFault::ClosedInBody,
                   200,
                   std::nullopt,
                   {},
                   BodyCutShort{3, std::nullopt}},
        ReaderCase{"ChunkedWholeButTheLastChunk",
                   kChunkedHeader + "5\r\nhello\r\n6\r\n world\r\n",
                   true,
                   {"begin", "data:hello world"},
                   ReplyState::Failed,
                   ReplyFault::ClosedInBody,
                   200,
                   std::nullopt,
                   {},
                   BodyCutShort{11, std::nullopt}},
        ReaderCase{"ChunkedCutInsideASizeLine",
                   kChunkedHeader + "5\r\nhello\r\n1a;ext",
                   true,
                   {"begin", "data:hello"},
                   ReplyState::Failed,
                   ReplyFault::ClosedInBody,
                   200,
                   std::nullopt,
                   {},
                   BodyCutShort{5, std::nullopt}},
        ReaderCase{"ChunkedCutInsideTheLastChunksSizeLine",
                   kChunkedHeader + "5\r\nhello\r\n0",
                   true,
                   {"begin", "data:hello"},
                   ReplyState::Failed,
                   ReplyFault::ClosedInBody,
                   200,
                   std::nullopt,
                   {},
                   BodyCutShort{5, std::nullopt}},
        ReaderCase{"ChunkedWithTheLastChunkThenClose",
                   kChunkedHeader + "5\r\nhello\r\n0\r\n\r\n",
                   true,
                   {"begin", "data:hello", "end"},
                   ReplyState::Complete,
                   ReplyFault::None,
                   200},
        ReaderCase{"ContinueThenReply",
                   "HTTP/1.1 100 Continue\r\nContent-Length: 9\r\n\r\nHTTP/1.1 200 "
                   "OK\r\nContent-Length: 2\r\n\r\nok",
                   false,
                   {"begin", "data:ok", "end"},
                   ReplyState::Complete,
                   ReplyFault::None,
                   200},
        ReaderCase{"EarlyHintsThenReply",
                   "HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n\r\n"
                   "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 199 X\r\n\r\n"
                   "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
                   false,
                   {"begin", "data:ok", "end"},
                   ReplyState::Complete,
                   ReplyFault::None,
                   200},
        ReaderCase{"ContinueOfVersion10IsTheReply",
                   "HTTP/1.0 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\n\r\nx", true, kNoBody,
                   ReplyState::Complete, ReplyFault::None, 100},
        ReaderCase{"NoContent", "HTTP/1.1 204 No Content\r\n\r\n", false, kNoBody,
                   ReplyState::Complete, ReplyFault::None, 204},
        ReaderCase{"NotModified", "HTTP/1.1 304 Not Modified\r\n\r\nEXTRA", false, kNoBody,
                   ReplyState::Complete, ReplyFault::None, 304},
        ReaderCase{"SwitchingProtocols", "HTTP/1.1 101 Switching\r\n\r\n", false, kNoBody,
                   ReplyState::Complete, ReplyFault::None, 101},
        ReaderCase{"LengthZero", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, kNoBody,
                   ReplyState::Complete, ReplyFault::None, 200},
        ReaderCase{"MovedWithoutBody", "HTTP/1.1 301 Moved\r\nlocation: /new \r\n\r\n", false,
                   kNoBody, ReplyState::Complete, ReplyFault::None, 301, "/new"s},
        ReaderCase{
            "FoundWithBody",
            "HTTP/1.1 302 Found\r\nLocation: http://x/\r\nContent-Length: 4\r\n\r\nmoveEXTRA",
            false,
            {"begin", "data:move", "end"},
            ReplyState::Complete,
            ReplyFault::None,
            302,
            "http://x/"s},
        ReaderCase{"FoundWithoutLengthOrLocation", "HTTP/1.0 302 Found\r\n\r\n", false, kNoBody,
                   ReplyState::Complete, ReplyFault::None, 302},
        ReaderCase{"SeeOtherBodyUntilClose",
                   "HTTP/1.0 303 See Other\r\nLocation: a\r\n\r\nbody",
                   true,
                   {"begin", "data:body", "end"},
                   ReplyState::Complete,
                   ReplyFault::None,
                   303,
                   "a"s},
        ReaderCase{"NotFoundWithBody",
                   "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here!",
                   false,
                   {"begin", "data:not here!", "end"},
                   ReplyState::Complete,
                   ReplyFault::None,
                   404},
        ReaderCase{"BareLineFeeds",
                   "HTTP/1.0 200 OK\nContent-Length: 2\n\nok",
                   false,
                   {"begin", "data:ok", "end"},
                   ReplyState::Complete,
                   ReplyFault::None,
                   200},
        ReaderCase{"NothingBeforeClose", "", true, kNoBody, ReplyState::Complete},
        ReaderCase{"ClosedInHeader", "HTTP/1.1 200 OK\r\nContent-Le", true, kNoBody,
                   ReplyState::Failed, ReplyFault::ClosedInHeader},
        ReaderCase{"ClosedAfterContinue", "HTTP/1.1 100 Continue\r\n\r\n", true, kNoBody,
                   ReplyState::Failed, ReplyFault::ClosedInHeader},
        ReaderCase{"NotHttp", "SSH-2.0-OpenSSH_9.2\r\n\r\n", false, kNoBody, ReplyState::Failed,
                   ReplyFault::NotHttp},
        ReaderCase{"NotHttpBeyondTheLineLimit", std::string(40, 'x'), true, kNoBody,
                   ReplyState::Failed, ReplyFault::NotHttp, 0, std::nullopt,
                   ReplyLimits{.maxLineBytes = 15}},
        ReaderCase{"OtherHttpVersion", "HTTP/1.2 200 OK\r\n\r\n", false, kNoBody,
                   ReplyState::Failed, ReplyFault::NotHttp},
        ReaderCase{"StatusNotNumeric", "HTTP/1.1 2x0 OK\r\n\r\n", false, kNoBody,
                   ReplyState::Failed, ReplyFault::NotHttp},
        ReaderCase{"ChunkSizeNotHex",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
                   false,
                   {"begin"},
                   ReplyState::Failed,
                   ReplyFault::NotHttp},
        ReaderCase{"HeaderLineAtLimit", "HTTP/1.0 204 X\r\nX-Long: 0123456\r\n\r\n", false, kNoBody,
                   ReplyState::Complete, ReplyFault::None, 204, std::nullopt,
                   ReplyLimits{.maxLineBytes = 15}},
        ReaderCase{"HeaderLineBeyondLimit", "HTTP/1.0 204 X\r\nX-Long: 01234567\r\n\r\n", false,
                   kNoBody, ReplyState::Failed, ReplyFault::TooLarge, 0, std::nullopt,
                   ReplyLimits{.maxLineBytes = 15}},
        ReaderCase{"LineBeyondLimitWithoutLineEnd", "HTTP/1.0 204 X\r\nX-Long: 0123456789", false,
                   kNoBody, ReplyState::Failed, ReplyFault::TooLarge, 0, std::nullopt,
                   ReplyLimits{.maxLineBytes = 15}},
        ReaderCase{"HeaderAtItsTotal", "HTTP/1.0 204 X\r\nA: 0123456789\r\n\r\n", false, kNoBody,
                   ReplyState::Complete, ReplyFault::None, 204, std::nullopt,
                   ReplyLimits{.maxHeaderBytes = 33}},
        ReaderCase{"HeaderBeyondItsTotal", "HTTP/1.0 204 X\r\nA: 0123456789\r\n\r\n", false,
                   kNoBody, ReplyState::Failed, ReplyFault::TooLarge, 0, std::nullopt,
                   ReplyLimits{.maxHeaderBytes = 32}},
        ReaderCase{"HeaderBeyondItsTotalWithoutLineEnd", "HTTP/1.0 204 X\r\nA: 0123456789", false,
                   kNoBody, ReplyState::Failed, ReplyFault::TooLarge, 0, std::nullopt,
                   ReplyLimits{.maxHeaderBytes = 20}},
        ReaderCase{"EachHeaderHasItsOwnTotal",
                   "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", false, kNoBody,
                   ReplyState::Complete, ReplyFault::None, 204, std::nullopt,
                   ReplyLimits{.maxHeaderBytes = 27}},
        ReaderCase{"HeaderLinesAtLimit", "HTTP/1.0 204 X\r\nA: 1\r\nB\r\n\r\n", false, kNoBody,
                   ReplyState::Complete, ReplyFault::None, 204, std::nullopt,
                   ReplyLimits{.maxHeaderLines = 2}},
        ReaderCase{"HeaderLinesBeyondLimit", "HTTP/1.0 204 X\r\nA: 1\r\nB\r\nC: 3\r\n\r\n", false,
                   kNoBody, ReplyState::Failed, ReplyFault::TooLarge, 0, std::nullopt,
                   ReplyLimits{.maxHeaderLines = 2}},
        ReaderCase{
            "InterimRepliesAtLimit",
            "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\nA: 1\r\n\r\nHTTP/1.1 200 OK\r\n"
            "Content-Length: 2\r\n\r\nok",
            false,
            {"begin", "data:ok", "end"},
            ReplyState::Complete,
            ReplyFault::None,
            200,
            std::nullopt,
            ReplyLimits{.maxInterimReplies = 2}},
        ReaderCase{"InterimRepliesBeyondLimit",
                   "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 "
                   "Continue\r\n\r\n"
                   "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
                   false, kNoBody, ReplyState::Failed, ReplyFault::TooLarge, 0, std::nullopt,
                   ReplyLimits{.maxInterimReplies = 2}},
        ReaderCase{"DifferingContentLengths",
                   "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", false,
                   kNoBody, ReplyState::Failed, ReplyFault::ConflictingLength},
        ReaderCase{"NumberAndNonNumberContentLengths",
                   "HTTP/1.1 200 OK\r\nContent-Length: x\r\nContent-Length: 5\r\n\r\nhello", false,
                   kNoBody, ReplyState::Failed, ReplyFault::InvalidLength},
        ReaderCase{"RepeatedEqualContentLengths",
                   "HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 05\r\n\r\nhello!",
                   false,
                   {"begin", "data:hello", "end"},
                   ReplyState::Complete,
                   ReplyFault::None,
                   200},
        ReaderCase{"InterimLengthIsNotTheReplys",
                   "HTTP/1.1 100 Continue\r\nContent-Length: 9\r\n\r\nHTTP/1.1 200 "
                   "OK\r\nContent-Length: 2\r\n\r\nok",
                   false,
                   {"begin", "data:ok", "end"},
                   ReplyState::Complete,
                   ReplyFault::None,
                   200},
        ReaderCase{"BodyBeyondLimitGivesWhatFitsAndNoEnd",
                   "HTTP/1.0 200 OK\r\n\r\n123456789",
                   true,
                   {"begin", "data:12345"},
                   ReplyState::Failed,
                   ReplyFault::TooLarge,
                   200,
                   std::nullopt,
                   ReplyLimits{.maxBodyBytes = 5}}),
    test::CaseLabel());

// Has no blank line yet, so that callers can add fields before closing the header. A 204 has no
// body, so the reply is complete at that blank line without a Close.
const std::string kStatus = "HTTP/1.1 204 No Content\r\n";  // 25 bytes
// A whole interim reply with its blank line, so copies can be strung together before the final
// reply.
const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
const std::string kEarlyHints = "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n";

// A header of `total` bytes in lines of at most 1,000 bytes each.
std::string HeaderOfSize(std::size_t total) {
  std::string header = kStatus;
  // Leaves room for the status line and the closing blank line. The total must be at least 27, or
  // the subtraction wraps round. For 64 KiB this is 65,536 - 25 - 2 = 65,509.
  const std::size_t fieldBytes = total - kStatus.size() - 2;
  // Rounds up, so that no line passes 1,000 bytes: 65,509 gives 66 lines. That stays below the
  // limit of 100 lines, so only the header's total can fail.
  const std::size_t lines = (fieldBytes + 999) / 1000;
  for (std::size_t i = 0; i < lines; ++i) {
    // Spreads the remainder over the first lines to hit the total exactly: 65,509 over 66 lines is
    // 992 each with 37 left, so 37 lines have 993 bytes and 29 have 992.
    const std::size_t size = fieldBytes / lines + (i < fieldBytes % lines ? 1 : 0);
    // The 5 bytes are "X: " and CR LF, which count towards the line's size; a size below 5 would
    // wrap round.
    header += "X: " + std::string(size - 5, 'v') + "\r\n";
  }
  return header + "\r\n";
}

struct DefaultLimitCase {
  const char* name;
  std::string stream;
  // None also stands for an expected state of Complete, any other fault for Failed.
  ReplyFault fault;
};

// The limits a real request reads with, at and just beyond each of them.
TEST(ReplyReaderDefaultLimits, HoldAtTheLimitAndFailJustBeyond) {
  // Each pair differs by one byte, line or interim reply and stays far from the other limits: 101
  // lines of "X: y" are only 606 bytes. The mixed rows count 5 x 2 = 10 interim replies, and one
  // more makes 11.
  const DefaultLimitCase cases[] = {
      {"64KiBHeader", HeaderOfSize(64 * 1024), ReplyFault::None},
      {"64KiBAndOneByteHeader", HeaderOfSize(64 * 1024 + 1), ReplyFault::TooLarge},
      {"100Lines", kStatus + Repeated("X: y\r\n", 100) + "\r\n", ReplyFault::None},
      {"101Lines", kStatus + Repeated("X: y\r\n", 101) + "\r\n", ReplyFault::TooLarge},
      {"10Interim", Repeated(kContinue, 10) + kStatus + "\r\n", ReplyFault::None},
      {"11Interim", Repeated(kContinue, 11) + kStatus + "\r\n", ReplyFault::TooLarge},
      // Every kind of interim reply counts against the one limit.
      {"10MixedInterim", Repeated(kContinue + kEarlyHints, 5) + kStatus + "\r\n", ReplyFault::None},
      {"11MixedInterim", Repeated(kEarlyHints + kContinue, 5) + kEarlyHints + kStatus + "\r\n",
       ReplyFault::TooLarge},
  };
  for (const DefaultLimitCase& c : cases) {
    // Built without limits, so the defaults apply, and new for each case, so that no counts carry
    // over.
    ReplyReader reader;
    reader.Feed(c.stream);
    EXPECT_EQ(reader.State(),
              c.fault == ReplyFault::None ? ReplyState::Complete : ReplyState::Failed)
        << c.name;
    EXPECT_EQ(reader.Fault(), c.fault) << c.name;
  }
}

}  // namespace
}  // namespace updater
