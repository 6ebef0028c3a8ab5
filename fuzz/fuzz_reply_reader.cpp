// Feeds one reply to the reply reader in pieces cut where the fuzzer chooses,
// and again in one piece. Both runs must give the same outcome, what each
// piece gives of the body must come in order, and once the connection ends
// the reader must be in a final state.
//
// Input: the limits and the cut points are taken from the end of the data
// (FuzzedDataProvider), the reply's bytes are the rest.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "download/reply_reader.h"
#include "fuzz/fuzz_check.h"

namespace {

using updater::BodyBatch;
using updater::ReplyFault;
using updater::ReplyHeader;
using updater::ReplyLimits;
using updater::ReplyReader;
using updater::ReplyState;

struct Outcome {
  ReplyState state = ReplyState::Reading;
  ReplyFault fault = ReplyFault::None;
  bool headerRead = false;
  ReplyHeader header;
  int bodyBegins = 0;
  int bodyEnds = 0;
  bool endedBeforeClose = false;
  std::string body;
};

bool SameHeader(const ReplyHeader& a, const ReplyHeader& b) {
  return a.status == b.status && a.contentLength == b.contentLength && a.chunked == b.chunked &&
         a.location == b.location && a.basicAuthOffered == b.basicAuthOffered;
}

bool SameOutcome(const Outcome& a, const Outcome& b) {
  return a.state == b.state && a.fault == b.fault && a.headerRead == b.headerRead &&
         SameHeader(a.header, b.header) && a.bodyBegins == b.bodyBegins &&
         a.bodyEnds == b.bodyEnds && a.endedBeforeClose == b.endedBeforeClose && a.body == b.body;
}

// Checks the order of what the pieces gave of the body.
class BodyChecker {
 public:
  explicit BodyChecker(Outcome& outcome) : outcome_(outcome) {}

  void Closing() { closing_ = true; }
  // A body after a final state has been reported is a fault; the end of the
  // connection may still end an open body.
  void Finished() { finished_ = true; }

  void Add(const BodyBatch& batch) {
    if (batch.begins) Begins();
    if (!batch.data.empty()) Data(batch.data);
    if (batch.ends) Ends();
  }

 private:
  void Begins() {
    FUZZ_REQUIRE(!finished_ && !closing_);
    FUZZ_REQUIRE(outcome_.bodyBegins == 0);
    ++outcome_.bodyBegins;
  }
  void Data(std::string_view data) {
    FUZZ_REQUIRE(!finished_ && !closing_);
    FUZZ_REQUIRE(outcome_.bodyBegins == 1 && outcome_.bodyEnds == 0);
    outcome_.body += data;
  }
  void Ends() {
    FUZZ_REQUIRE(!finished_ || closing_);
    FUZZ_REQUIRE(outcome_.bodyBegins == 1 && outcome_.bodyEnds == 0);
    ++outcome_.bodyEnds;
    outcome_.endedBeforeClose = !closing_;
  }

  Outcome& outcome_;
  bool closing_ = false;
  bool finished_ = false;
};

bool IsFinal(ReplyState state) { return state != ReplyState::Reading; }

// Feeds `reply` cut before each position of `cuts` (ascending), then closes.
// Each piece is a copy of its own, so a read beyond it is caught.
Outcome Run(const std::string& reply, const std::vector<std::size_t>& cuts,
            const ReplyLimits& limits) {
  Outcome outcome;
  BodyChecker checker(outcome);
  ReplyReader reader(limits);
  std::size_t from = 0;
  auto feed = [&](std::size_t to) {
    const std::vector<char> piece(reply.begin() + static_cast<std::ptrdiff_t>(from),
                                  reply.begin() + static_cast<std::ptrdiff_t>(to));
    const ReplyState before = reader.State();
    const ReplyState state = reader.Feed(piece.data(), piece.size());
    FUZZ_REQUIRE(state == reader.State());
    if (IsFinal(before)) FUZZ_REQUIRE(state == before);
    checker.Add(reader.Body());
    if (IsFinal(state)) checker.Finished();
    from = to;
  };
  for (const std::size_t cut : cuts) feed(cut);
  feed(reply.size());

  checker.Closing();
  const ReplyState state = reader.Close();
  checker.Add(reader.Body());
  FUZZ_REQUIRE(state == reader.State());
  FUZZ_REQUIRE(IsFinal(state));
  FUZZ_REQUIRE((reader.Fault() == ReplyFault::None) == (state == ReplyState::Complete));

  outcome.state = state;
  outcome.fault = reader.Fault();
  outcome.headerRead = reader.HeaderRead();
  outcome.header = reader.Header();
  return outcome;
}

void CheckBody(const Outcome& outcome, const ReplyLimits& limits) {
  FUZZ_REQUIRE(outcome.body.size() <= limits.maxBodyBytes);
  if (!outcome.headerRead) FUZZ_REQUIRE(outcome.bodyBegins == 0);
  const ReplyHeader& header = outcome.header;
  if (outcome.bodyBegins == 1 && !header.chunked && header.contentLength) {
    FUZZ_REQUIRE(outcome.body.size() <= *header.contentLength);
    if (outcome.endedBeforeClose) FUZZ_REQUIRE(outcome.body.size() == *header.contentLength);
  }
  // A body that received bytes and was not cut off by a fault has ended.
  if (outcome.state == ReplyState::Complete && !outcome.body.empty()) {
    FUZZ_REQUIRE(outcome.bodyEnds == 1);
  }
  // A sized body is whole only at its length; one that the close cut short never ends.
  if (outcome.state == ReplyState::Complete && outcome.bodyBegins == 1 && !header.chunked &&
      header.contentLength) {
    FUZZ_REQUIRE(outcome.body.size() == *header.contentLength);
  }
  if (outcome.fault == ReplyFault::ClosedInBody) FUZZ_REQUIRE(outcome.bodyEnds == 0);
}

ReplyLimits ChooseLimits(FuzzedDataProvider& input) {
  ReplyLimits limits;
  // Small limits let short inputs reach the limit checks. A line or header
  // limit holds at least the "HTTP/1.x" that tells a reply from something else.
  if (input.ConsumeBool()) limits.maxLineBytes = input.ConsumeIntegralInRange<std::size_t>(16, 300);
  if (input.ConsumeBool())
    limits.maxHeaderBytes = input.ConsumeIntegralInRange<std::size_t>(16, 600);
  if (input.ConsumeBool()) limits.maxHeaderLines = input.ConsumeIntegralInRange<std::size_t>(0, 8);
  if (input.ConsumeBool()) limits.maxInterimReplies = input.ConsumeIntegralInRange<int>(0, 3);
  if (input.ConsumeBool())
    limits.maxBodyBytes = input.ConsumeIntegralInRange<std::uint64_t>(0, 3000);
  return limits;
}

std::vector<std::size_t> ChooseCuts(FuzzedDataProvider& input) {
  std::vector<std::uint16_t> raw(input.ConsumeIntegralInRange<std::size_t>(0, 24));
  for (std::uint16_t& cut : raw) cut = input.ConsumeIntegral<std::uint16_t>();
  return {raw.begin(), raw.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const ReplyLimits limits = ChooseLimits(input);
  std::vector<std::size_t> cuts = ChooseCuts(input);
  const std::string reply = input.ConsumeRemainingBytesAsString();
  for (std::size_t& cut : cuts) cut = reply.empty() ? 0 : cut % (reply.size() + 1);
  std::sort(cuts.begin(), cuts.end());

  const Outcome whole = Run(reply, {}, limits);
  const Outcome cut = Run(reply, cuts, limits);
  CheckBody(whole, limits);
  FUZZ_REQUIRE(SameOutcome(whole, cut));
  return 0;
}
