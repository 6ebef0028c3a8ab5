// The benchmarks, each over 1,000, 10,000 and 100,000 members (the page
// readers over 1,000,000 too), and the download of one large body plain and in
// one-byte chunks.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "bench/body_server.h"
#include "bench/points_export_page.h"
#include "bench/shown_window.h"
#include "refresh/locale_separator.h"
#include "standings/classic_page_reader.h"
#include "standings/read_members.h"
#include "testdata/standings_page.h"

namespace updater::bench {
namespace {

using testdata::GeneratedPage;
using testdata::kMembersAtTheCap;
using testdata::PageName;
using testdata::PageShape;

void MemberCounts(benchmark::internal::Benchmark* benchmark) {
  for (const int members : {1000, 10000, 100000}) benchmark->Arg(members);
  benchmark->Unit(benchmark::kMillisecond);
}

// The page readers stream the page from memory: their growth is measured from
// 100,000 to 1,000,000 members, where both pages are larger than the
// last-level cache.
void StreamedMemberCounts(benchmark::internal::Benchmark* benchmark) {
  MemberCounts(benchmark);
  benchmark->Arg(1'000'000);
}

// `copies` times the members of `page` between its head and its foot;
// `empty` is the same page without members. Its member rows begin where the
// two part: should they part a few bytes late, the rows repeated from there
// give the same page.
std::string RepeatedMembers(const std::string& page, const std::string& empty, int copies) {
  const auto parting = std::mismatch(empty.begin(), empty.end(), page.begin(), page.end());
  const auto rowsStart = static_cast<std::size_t>(parting.first - empty.begin());
  const std::size_t rowsSize = page.size() - empty.size();
  std::string repeated = page.substr(0, rowsStart);
  for (int copy = 0; copy < copies; ++copy) repeated.append(page, rowsStart, rowsSize);
  repeated.append(page, rowsStart + rowsSize);
  return repeated;
}

// A generated name ends in its member number, so past 100,000 members the
// names grow longer, and many more of them outgrow a string's inline room.
// Larger pages repeat the members of the 100,000-member page instead, so that
// the readers' growth is measured over members of one kind.
constexpr int kMostGeneratedMembers = 100'000;

std::string PageText(int members, PageShape shape) {
  if (members <= kMostGeneratedMembers) return GeneratedPage(shape, members);
  return RepeatedMembers(GeneratedPage(shape, kMostGeneratedMembers), GeneratedPage(shape, 0),
                         members / kMostGeneratedMembers);
}

const QByteArray& Page(int members, PageShape shape = PageShape::kTable) {
  static std::map<std::pair<PageShape, int>, QByteArray> pages;
  auto [page, added] = pages.try_emplace({shape, members});
  if (added) page->second = QByteArray::fromStdString(PageText(members, shape));
  return page->second;
}

int Members(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// The page on the server that scripts/bench starts (UPDATER_BENCH_SERVER, e.g.
// http://127.0.0.1:8080), which serves the files of --write_pages.
std::optional<QString> PageUrl(int members, PageShape shape = PageShape::kTable) {
  const QByteArray server = qgetenv("UPDATER_BENCH_SERVER");
  if (server.isEmpty()) return std::nullopt;
  return QString::fromLatin1(server) + QLatin1Char('/') +
         QString::fromStdString(PageName(shape, members));
}

void ExpectRows(benchmark::State& state, std::size_t rows) {
  if (rows != static_cast<std::size_t>(Members(state)))
    state.SkipWithError("the page did not give one row per member");
}

void ParsePage(benchmark::State& state, PageShape shape) {
  const QByteArray& page = Page(Members(state), shape);
  const std::string_view bytes(page.constData(), static_cast<std::size_t>(page.size()));
  const char separator = LocaleDecimalSeparator();
  std::size_t rows = 0;
  for (auto _ : state) {
    PageRead result = ParseStandings(bytes, separator, false);
    rows = result.rows.size();
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() * page.size());
  ExpectRows(state, rows);
}

void BM_ParseStandings(benchmark::State& state) { ParsePage(state, PageShape::kTable); }
BENCHMARK(BM_ParseStandings)->Apply(StreamedMemberCounts);

// The same members on long lines full of links to other pages of the site.
void BM_ParseStandingsLongLines(benchmark::State& state) {
  ParsePage(state, PageShape::kLongLines);
}
BENCHMARK(BM_ParseStandingsLongLines)->Apply(StreamedMemberCounts);

// The points export of N players read as the window reads it, detection included.
void BM_ParsePointsExport(benchmark::State& state) {
  static std::map<int, std::string> exports;
  auto [page, added] = exports.try_emplace(Members(state));
  if (added) page->second = PointsExport(Members(state));
  const char separator = LocaleDecimalSeparator();
  std::size_t rows = 0;
  for (auto _ : state) {
    // A classic read of the export would give no rows, so the count shows
    // that the export was told apart.
    PageRead result = ReadMembers(page->second, page->second, std::nullopt, separator, false);
    rows = result.rows.size();
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page->second.size()));
  ExpectRows(state, rows);
}
BENCHMARK(BM_ParsePointsExport)->Apply(MemberCounts);

// The end of a finished download on an empty list: the page read into the
// list, and the view's layout after it.
void BM_FillMemberList(benchmark::State& state) {
  const QByteArray& page = Page(Members(state));
  ShownWindow window;
  for (auto _ : state) {
    window.LoadPage(QByteArray());
    state.SetIterationTime(std::chrono::duration<double>(window.LoadPage(page)).count());
  }
  ExpectRows(state, static_cast<std::size_t>(window.RowCount()));
}
BENCHMARK(BM_FillMemberList)->Apply(MemberCounts)->UseManualTime();

// The "Export .lua" click on N rows: the file text and the preview; the save
// dialog is cancelled as soon as its event loop runs.
void BM_BuildLuaExport(benchmark::State& state) {
  ShownWindow window;
  window.LoadPage(Page(Members(state)));
  for (auto _ : state) window.Export(Cancel);
  ExpectRows(state, static_cast<std::size_t>(window.RowCount()));
}
BENCHMARK(BM_BuildLuaExport)->Apply(MemberCounts)->UseRealTime();

// The "Parse" click against the server, timed from the click to the last body
// piece in PageBuffer: the parse and the list fill after it are not counted.
void BM_Download(benchmark::State& state) {
  const std::optional<QString> url = PageUrl(Members(state));
  if (!url) return state.SkipWithError("UPDATER_BENCH_SERVER is not set");
  ShownWindow window;
  for (auto _ : state) {
    const FetchResult fetch = window.Fetch(*url);
    if (!fetch.ok) return state.SkipWithError("the download failed");
    state.SetIterationTime(std::chrono::duration<double>(fetch.download).count());
  }
  ExpectRows(state, static_cast<std::size_t>(window.RowCount()));
}
BENCHMARK(BM_Download)->Apply(MemberCounts)->UseManualTime();

// The longest gap between two beats of a short timer while it runs: how long
// the event loop was busy with one thing at most, a beat's interval included.
class LongestTurn {
 public:
  LongestTurn() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kBeatMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      longestNs_ = std::max(longestNs_, sinceBeat_.nsecsElapsed());
      sinceBeat_.start();
    });
    sinceBeat_.start();
    timer_.start();
  }
  double Milliseconds() const { return static_cast<double>(longestNs_) / 1e6; }

 private:
  static constexpr int kBeatMs = 5;
  QTimer timer_;
  QElapsedTimer sinceBeat_;
  qint64 longestNs_ = 0;
};

// A 64 MiB body from a server on its own thread, plain or as one-byte chunks
// (six times the bytes on the wire): the "Parse" click to the last body piece
// in PageBuffer, and the longest event-loop turn from the click to the end
// of the request, the parse of the page included.
void DownloadBody(benchmark::State& state, BodyFraming framing) {
  constexpr std::uint64_t kBodyBytes = 64 * 1024 * 1024;
  const BodyServer server(kBodyBytes, framing);
  if (server.Url().isEmpty()) return state.SkipWithError("the server cannot listen on loopback");
  ShownWindow window;
  double longestTurnMs = 0;
  for (auto _ : state) {
    const LongestTurn turns;
    const FetchResult fetch = window.Fetch(server.Url());
    if (!fetch.ok) return state.SkipWithError("the download failed");
    state.SetIterationTime(std::chrono::duration<double>(fetch.download).count());
    longestTurnMs = std::max(longestTurnMs, turns.Milliseconds());
  }
  state.counters["longest_turn_ms"] = longestTurnMs;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBodyBytes));
}

void BM_DownloadPlain64MiB(benchmark::State& state) { DownloadBody(state, BodyFraming::Plain); }
BENCHMARK(BM_DownloadPlain64MiB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_DownloadOneByteChunks64MiB(benchmark::State& state) {
  DownloadBody(state, BodyFraming::OneByteChunks);
}
BENCHMARK(BM_DownloadOneByteChunks64MiB)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// Parse click to saved file: download, list, export text, preview, save dialog, file.
void FullFlow(benchmark::State& state, PageShape shape) {
  const std::optional<QString> url = PageUrl(Members(state), shape);
  if (!url) return state.SkipWithError("UPDATER_BENCH_SERVER is not set");
  ShownWindow window;
  const QString target = QDir::current().filePath(QStringLiteral("Quorvane.lua"));
  for (auto _ : state) {
    if (!window.Fetch(*url).ok) return state.SkipWithError("the download failed");
    ShownWindow::Settle();
    window.Export(SaveAs(target));
  }
  ExpectRows(state, static_cast<std::size_t>(window.RowCount()));
  if (!QFileInfo::exists(target)) state.SkipWithError("the export file was not saved");
}

void BM_FullFlow(benchmark::State& state) { FullFlow(state, PageShape::kTable); }
BENCHMARK(BM_FullFlow)->Apply(MemberCounts)->UseRealTime();

// The full flow once on the page that fills the download's 256 MiB cap, for
// the peak memory (scripts/bench runs it on its own).
void BM_FullFlowAtTheCap(benchmark::State& state) { FullFlow(state, PageShape::kDense); }
BENCHMARK(BM_FullFlowAtTheCap)
    ->Arg(kMembersAtTheCap)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace updater::bench
