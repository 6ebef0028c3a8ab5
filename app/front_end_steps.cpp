#include "app/front_end_steps.h"

#include <QDir>
#include <algorithm>

#include "app/displayed_text.h"
#include "app/read_texts.h"
#include "download/status_texts.h"

namespace updater {
namespace {

// Room for `bytes` more, doubling the room when it runs out. An append beyond
// the room would move the bytes into a new block, copying all of them in one
// go; reserve() resizes the block where it lies, which for a large block
// remaps its pages and copies nothing.
void ReserveForAppend(QByteArray& buffer, qsizetype bytes) {
  const qsizetype needed = buffer.size() + bytes;
  if (needed > buffer.capacity()) buffer.reserve(std::max(needed, 2 * buffer.capacity()));
}

}  // namespace

std::size_t BeginBody(QByteArray& page, const THttpCli& client) {
  page.reserve(page.size() + static_cast<qsizetype>(client.BodyRoomToReserve()));
  return static_cast<std::size_t>(page.size());
}

void AppendPiece(QByteArray& page, const char* buffer, int len) {
  ReserveForAppend(page, len);
  page.append(buffer, len);
}

QString StatusAfterReading(const PageRead& read, const THttpCli& client) {
  if (read.stop != ReadStop::kNone) return Decoded(ReadStopText(read));
  if (read.rows.empty()) return NoMembersText(client.StatusCode(), client.ReasonPhrase());
  return QLatin1String(kFileDownloadedText);
}

std::optional<std::string> ExportFileText(const std::vector<MemberRow>& rows,
                                          const BidSettings& bids, char decimalSeparator) {
  if (!NumericFieldsValid(bids, decimalSeparator)) return std::nullopt;
  return BuildLuaExport(rows, bids, decimalSeparator);
}

QString ShownPath(const QString& path) { return QDir::toNativeSeparators(path); }

QString ExportedText(std::size_t members, const QString& path) {
  const QString noun =
      members == 1 ? QStringLiteral(" member to ") : QStringLiteral(" members to ");
  return QStringLiteral("Exported ") + QString::number(members) + noun + ShownPath(path);
}

QString ReplaceWithEmptyListQuestion(const QString& path) {
  return QStringLiteral("The member list is empty. Replace ") + ShownPath(path) +
         QStringLiteral(" with a file without members?");
}

QString ExportFileFromSettings(const std::string& exportFile) {
  return QString::fromUtf8(exportFile.data(), static_cast<qsizetype>(exportFile.size()));
}

std::string ExportFileForSettings(const QString& path) { return path.toUtf8().toStdString(); }

}  // namespace updater
