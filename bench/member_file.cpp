// The member table of the file an export replaces, which Lua runs in its
// sandbox, read from the export's own file for 100,000 members (to be read
// within 100 ms), for the members at the download's cap (about 100 MB) and
// for one member whose name fills the cap: the table, which tells whether it
// lists members, and what the export changes against it, from memory and
// from the file. Those at the cap are run three times; scripts/bench leaves
// them out of its repetitions.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "export/exported_members.h"
#include "export/lua_export.h"
#include "export/member_changes.h"
#include "testdata/standings_page.h"

namespace updater::bench {
namespace {

constexpr std::size_t kPageCap = std::size_t{256} << 20;
// The rest of a long name's member line in the page.
constexpr std::size_t kAroundName = 128;

// `count` members with names of a guild's kind and points of a few digits.
std::vector<MemberRow> Rows(int count) {
  std::vector<MemberRow> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int member = 0; member < count; ++member)
    rows.push_back({"Member" + std::to_string(member), std::to_string(member * 7919LL % 5000)});
  return rows;
}

enum class Shape { kHundredThousandMembers, kMembersAtTheCap, kLongName };

std::vector<MemberRow> RowsOf(Shape shape) {
  if (shape == Shape::kHundredThousandMembers) return Rows(100'000);
  if (shape == Shape::kMembersAtTheCap) return Rows(testdata::kMembersAtTheCap);
  return {{std::string(kPageCap - kAroundName, 'x'), "120"}};
}

// The export's own file of the shape's rows, made once.
const std::string& FileText(Shape shape) {
  static std::string texts[3];
  std::string& text = texts[static_cast<int>(shape)];
  if (text.empty()) {
    const BidSettings bids{"0", "9999", "0", "0", "0", false, false, true};
    text = BuildLuaExport(RowsOf(shape), bids, '.');
  }
  return text;
}

// The file in the current folder, as the save reads it; empty when it
// cannot be written.
QString WrittenFile(Shape shape) {
  const std::string& text = FileText(shape);
  const QString path = QDir::current().filePath(QStringLiteral("Replaced.lua"));
  QFile file(path);
  const bool written = file.open(QIODevice::WriteOnly) &&
                       file.write(text.data(), static_cast<qint64>(text.size())) ==
                           static_cast<qint64>(text.size()) &&
                       file.flush();
  return written ? path : QString();
}

// The rows of the next export: one member in 1,000 with other points, one in
// 10,000 gone and as many new.
std::vector<MemberRow> NextRows(Shape shape) {
  std::vector<MemberRow> rows = RowsOf(shape);
  for (std::size_t row = 0; row < rows.size(); row += 1000) rows[row].points += '1';
  for (std::size_t row = 5; row < rows.size(); row += 10000) rows[row].name += "-new";
  return rows;
}

// Reads the old file's table with `readOld` and compares the next rows with
// it, for the summary.
template <typename ReadOld>
void SayWhatChanged(benchmark::State& state, Shape shape, ReadOld readOld) {
  const std::vector<MemberRow> rows = NextRows(shape);
  MemberChanges changes;
  for (auto _ : state) {
    changes = CompareMembers(readOld(), rows, '.');
    benchmark::DoNotOptimize(ChangeSummary(changes));
  }
  if (!changes.compared) return state.SkipWithError("the old file was not compared");
  state.counters["new"] = static_cast<double>(changes.added.size());
  state.counters["gone"] = static_cast<double>(changes.gone.size());
  state.counters["changed"] = static_cast<double>(changes.changed.size());
}

// The old file's table alone, from the file as the save reads it.
void BM_ReadMemberFile100000(benchmark::State& state) {
  const QString path = WrittenFile(Shape::kHundredThousandMembers);
  if (path.isEmpty()) return state.SkipWithError("cannot write the file");
  std::size_t members = 0;
  for (auto _ : state) members = ReadFileMembers(path).members.size();
  if (members != 100'000) state.SkipWithError("the file's members were not read");
}
BENCHMARK(BM_ReadMemberFile100000)->Unit(benchmark::kMillisecond);

void BM_ReadMemberFileAtTheCap(benchmark::State& state) {
  const std::string& text = FileText(Shape::kMembersAtTheCap);
  for (auto _ : state) benchmark::DoNotOptimize(ReadMemberFile(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadMemberFileAtTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ChangesAtTheCap(benchmark::State& state) {
  const std::string& text = FileText(Shape::kMembersAtTheCap);
  SayWhatChanged(state, Shape::kMembersAtTheCap, [&text] { return ReadMemberFile(text); });
}
BENCHMARK(BM_ChangesAtTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ChangesOfALongNameAtTheCap(benchmark::State& state) {
  const std::string& text = FileText(Shape::kLongName);
  SayWhatChanged(state, Shape::kLongName, [&text] { return ReadMemberFile(text); });
}
BENCHMARK(BM_ChangesOfALongNameAtTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);

// From the file written by the export before, as the front ends read it.
void BM_FileChangesAtTheCap(benchmark::State& state) {
  const QString path = WrittenFile(Shape::kMembersAtTheCap);
  if (path.isEmpty()) return state.SkipWithError("cannot write the file");
  SayWhatChanged(state, Shape::kMembersAtTheCap, [&path] { return ReadFileMembers(path); });
}
BENCHMARK(BM_FileChangesAtTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace updater::bench
