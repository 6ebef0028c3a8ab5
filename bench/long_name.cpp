// The "Export .lua" click on pages with long names, as a hostile page can
// hold them: from the click until the save dialog is up.

#include <benchmark/benchmark.h>

#include <QByteArray>

#include "bench/shown_window.h"
#include "refresh/shown_line.h"

namespace updater::bench {
namespace {

constexpr qsizetype kPageCap = qsizetype{256} << 20;
// The rest of a member's part of the page, and of its line in the file.
constexpr qsizetype kAroundName = 64;

QByteArray MemberOfPage(const QByteArray& name) {
  return "<a href=\"viewmember.php?name=" + name +
         "\">\n1\n2\n3\n4\n5\n6\n<td class=\"p\">120</td>\n";
}

// Members with names of `nameBytes` bytes, as many as fill `pageBytes`.
QByteArray LongNamesPage(qsizetype nameBytes, qsizetype pageBytes) {
  QByteArray page;
  page.reserve(pageBytes);
  for (int member = 0; page.size() + nameBytes + 2 * kAroundName <= pageBytes; ++member)
    page += MemberOfPage(QByteArray::number(member).leftJustified(nameBytes, 'x'));
  return page;
}

// The whole iteration is the time to the dialog and a little more: the dialog
// is cancelled as soon as its event loop runs.
void ExportDialog(benchmark::State& state, const QByteArray& page) {
  ShownWindow window;
  window.LoadPage(page);
  if (window.RowCount() == 0) return state.SkipWithError("the page gave no members");
  for (auto _ : state) window.Export(Cancel);
  state.counters["members"] = window.RowCount();
}

// One member whose name is N bytes long.
void BM_ExportDialogOfALongName(benchmark::State& state) {
  ExportDialog(state, LongNamesPage(state.range(0), state.range(0) + 2 * kAroundName));
}
BENCHMARK(BM_ExportDialogOfALongName)
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// At the download's 256 MiB cap, where the dialog is to come up within 1 s
// (scripts/bench leaves the cap's benchmarks out of its repetitions): one
// member with the longest name, and the page full of the longest names that
// the preview shows whole.
void BM_ExportDialogAtTheCap(benchmark::State& state) {
  const qsizetype nameBytes = state.range(0);
  ExportDialog(state, LongNamesPage(nameBytes, kPageCap));
}
BENCHMARK(BM_ExportDialogAtTheCap)
    ->Arg(kPageCap - 2 * kAroundName)
    ->Arg(static_cast<qsizetype>(kLongestShownLine) - kAroundName)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace updater::bench
