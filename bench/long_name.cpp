// The "Export .lua" click on a page of one member with a very long name, as a
// hostile page can hold one: from the click until the save dialog is up.

#include <benchmark/benchmark.h>

#include <QByteArray>

#include "bench/shown_window.h"

namespace updater::bench {
namespace {

// The longest name a page within the download's 256 MiB cap holds, give or
// take the room of the rest of the page.
constexpr qsizetype kNameAtTheCap = (qsizetype{256} << 20) - 1024;

QByteArray OneLongNamePage(qsizetype nameBytes) {
  return "<a href=\"viewmember.php?name=" + QByteArray(nameBytes, 'x') +
         "\">\n1\n2\n3\n4\n5\n6\n<td class=\"p\">120</td>\n";
}

// The whole iteration is the time to the dialog and a little more: the dialog
// is cancelled as soon as its event loop runs.
void BM_ExportDialogOfALongName(benchmark::State& state) {
  ShownWindow window;
  window.LoadPage(OneLongNamePage(state.range(0)));
  if (window.RowCount() != 1) return state.SkipWithError("the page did not give its one member");
  for (auto _ : state) window.Export(Cancel);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportDialogOfALongName)
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Once with the longest name, for the 1 s the dialog may take at most
// (scripts/bench leaves the cap's benchmarks out of its repetitions).
void BM_ExportDialogOfALongNameAtTheCap(benchmark::State& state) {
  BM_ExportDialogOfALongName(state);
}
BENCHMARK(BM_ExportDialogOfALongNameAtTheCap)
    ->Arg(kNameAtTheCap)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace updater::bench
