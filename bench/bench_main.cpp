// The benchmark program. Besides the benchmarks it can write the served pages
// (--write_pages=DIR), report the idle window's resident memory
// (--idle_window_rss) or the peak resident memory after the benchmarks
// (--print_peak_rss). It runs in a temporary folder, where the window keeps
// its config.ini and the full flow saves its file.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "bench/points_export_page.h"
#include "bench/process_memory.h"
#include "bench/shown_window.h"
#include "testdata/standings_page.h"
#include "window/application.h"
#include "window/save_dialog.h"

namespace {

using updater::bench::ProcessStatusKb;

QtMessageHandler defaultMessageHandler = nullptr;

// The off-screen platform warns about raise() and size hints each time a
// dialog is shown; those notices say nothing about the program.
void DropPlatformNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("This plugin does not support"))) return;
  defaultMessageHandler(type, context, text);
}

// The value of --name=value among the arguments, if given.
std::optional<std::string> Option(int argc, char** argv, std::string_view name) {
  const std::string prefix = "--" + std::string(name) + "=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with(prefix)) return std::string(argument.substr(prefix.size()));
  }
  return std::nullopt;
}

bool Flag(int argc, char** argv, std::string_view name) {
  const std::string flag = "--" + std::string(name);
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == flag) return true;
  }
  return false;
}

bool WritePage(const std::string& folder, updater::testdata::PageShape shape, int members) {
  std::ofstream file(folder + '/' + updater::testdata::PageName(shape, members), std::ios::binary);
  file << updater::testdata::GeneratedPage(shape, members);
  return static_cast<bool>(file);
}

int WritePages(const std::string& folder) {
  using updater::testdata::PageShape;
  for (const int members : {1000, 10000, 100000}) {
    std::ofstream exportFile(folder + '/' + updater::bench::PointsExportName(members),
                             std::ios::binary);
    exportFile << updater::bench::PointsExport(members);
    if (!WritePage(folder, PageShape::kTable, members) ||
        !WritePage(folder, PageShape::kLongLines, members) || !exportFile)
      return 1;
  }
  return WritePage(folder, PageShape::kDense, updater::testdata::kMembersAtTheCap) ? 0 : 1;
}

int PrintIdleWindowRss() {
  const updater::bench::ShownWindow window;
  std::printf("idle_window_VmRSS_kB=%ld\n", ProcessStatusKb("VmRSS"));
  return 0;
}

int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto folder = Option(argc, argv, "write_pages")) return WritePages(*folder);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  defaultMessageHandler = qInstallMessageHandler(DropPlatformNotices);
  updater::TApplication application(argc, argv);
  updater::TSaveDialog::UseToolkitDialog();  // answered as the tests answer it
  QTemporaryDir folder;
  if (!folder.isValid() || !QDir::setCurrent(folder.path())) return 1;
  if (Flag(argc, argv, "idle_window_rss")) return PrintIdleWindowRss();
  const bool printPeak = Flag(argc, argv, "print_peak_rss");
  const int status = RunBenchmarks(argc, argv);
  if (printPeak) std::fprintf(stderr, "peak_VmHWM_kB=%ld\n", ProcessStatusKb("VmHWM"));
  return status;
}
