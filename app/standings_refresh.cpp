#include "app/standings_refresh.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/locale_separator.h"
#include "app/status_texts.h"
#include "download/http_url.h"
#include "export/exported_members.h"
#include "export/lua_export.h"
#include "files/path_bytes.h"
#include "standings/read_members.h"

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

// The question to ask before `file` replaces the file at `path`, whose
// members are `replaced`: when the list is empty, or from a page read only in
// part, and the old file lists members or what it lists is not known.
std::optional<ReplaceQuestion> QuestionBeforeReplacing(const QString& path, const AddOnFile& file,
                                                       const MemberFile& replaced) {
  if (replaced.Known() && replaced.members.empty()) return std::nullopt;
  const std::size_t members = file.rows->size();
  if (members == 0)
    return ReplaceQuestion{ReplaceWithEmptyListQuestion(path, replaced),
                           EmptyListRefusal(path, replaced)};
  if (!file.readStoppedAtLine) return std::nullopt;
  // The command line refuses such a page before it saves.
  const QString question =
      ReplaceWithPartOfPageQuestion(path, *file.readStoppedAtLine, members, replaced);
  return ReplaceQuestion{question, question};
}

}  // namespace

StandingsRefresh::StandingsRefresh(QObject* parent) : QObject(parent) {
  HttpCli1.setObjectName(QStringLiteral("HttpCli1"));
  BindClient();
}

void StandingsRefresh::BindClient() {
  HttpCli1.OnSessionConnected = [this] {
    status_ = QLatin1String(kRequestingText);
    emit SessionConnected(status_);
  };
  HttpCli1.OnSocketError = [this] {
    status_ = QLatin1String(kUnableToConnectText);
    emit SocketError(status_);
  };
  HttpCli1.OnDocBegin = [this] { BeginBody(); };
  HttpCli1.OnDocData = [this](const char* buffer, int len) { AppendPiece(buffer, len); };
  HttpCli1.OnDocEnd = [this] { ReadBody(); };
  HttpCli1.OnRequestDone = [this](THttpRequest, std::uint16_t errCode) { EndRequest(errCode); };
}

bool StandingsRefresh::Fetch(const std::string& url) {
  if (!HttpCli1.Ready()) return false;
  HttpCli1.URL = QByteArray::fromStdString(url);
  fragment_ = FragmentOf(url).value_or(std::string_view());
  HttpCli1.SetMultiThreaded(true);
  // Emptied, keeping its room: a repeated download fills memory already mapped.
  PageBuffer.resize(0);
  lastBodyStart_ = 0;
  lastReadWhole_.reset();
  listStoppedAtLine_.reset();
  // The list of an earlier download goes at once: should this one fail, no
  // export can write that list's points as if they were the new ones.
  members_.Clear();
  HttpCli1.GetASync();  // a ready client takes the request
  return true;
}

// Room for the announced body at once, so the page is not copied as it grows;
// no more than the client accepts. A relocation's body may already lie in front.
void StandingsRefresh::BeginBody() {
  PageBuffer.reserve(PageBuffer.size() + static_cast<qsizetype>(HttpCli1.BodyRoomToReserve()));
  lastBodyStart_ = static_cast<std::size_t>(PageBuffer.size());
}

void StandingsRefresh::AppendPiece(const char* buffer, int len) {
  ReserveForAppend(PageBuffer, len);
  PageBuffer.append(buffer, len);
  status_ = QString::number(PageBuffer.size());
  emit DocData(status_);
}

void StandingsRefresh::ReadBody() {
  // The rows before go first, so that a long list is never held twice.
  members_.Clear();
  const std::string_view page(PageBuffer.constData(), static_cast<std::size_t>(PageBuffer.size()));
  const std::string_view lastBody = page.substr(std::min(lastBodyStart_, page.size()));
  MembersRead read = ReadMembers(page, lastBody, PoolFromFragment(fragment_),
                                 LocaleDecimalSeparator(), allowFloats_);
  status_ = StatusAfterReading(read, HttpCli1);
  lastReadWhole_ = read.stop == ReadStop::kNone;
  listStoppedAtLine_.reset();
  if (read.stop != ReadStop::kNone) listStoppedAtLine_ = read.stopLine;
  members_.Append(std::move(read.rows));
  emit DocEnd(status_);
}

void StandingsRefresh::EndRequest(std::uint16_t errCode) {
  // Room reserved for more than came, or left from an earlier larger page, goes back.
  PageBuffer.squeeze();
  const QString text = RequestDoneText(HttpCli1, errCode, status_);
  if (!text.isEmpty()) status_ = text;
  emit RequestDone(errCode, text);
}

std::optional<AddOnFile> StandingsRefresh::MakeAddOnFile(const BidSettings& bids) {
  const char separator = LocaleDecimalSeparator();
  if (const BidNumberField* refused = FirstFieldNotANumber(bids, separator)) {
    status_ = NumericFieldsErrorText(*refused, bids.*refused->text);
    return std::nullopt;
  }
  return AddOnFile{BuildLuaExport(members_.Rows(), bids, separator), members_.Snapshot(), separator,
                   listStoppedAtLine_};
}

bool StandingsRefresh::Save(const QString& path, const AddOnFile& file,
                            const std::function<bool(const ReplaceQuestion&)>& replaceAgreed) {
  const MemberFile replaced = ReadFileMembers(path);
  const std::size_t members = file.rows->size();
  const std::optional<ReplaceQuestion> question = QuestionBeforeReplacing(path, file, replaced);
  if (question && !replaceAgreed(*question)) {
    status_ = QLatin1String(kNotExportedText);
    return false;
  }
  SaveFileReplacing(path, file.text);
  changes_ = CompareMembers(replaced, *file.rows, file.decimalSeparator);
  status_ = ExportedText(members, path) + QLatin1String(ChangeSummary(changes_)) +
            NotComparedText(replaced);
  return true;
}

QString ExportFileFromSettings(const std::string& exportFile) { return PathFromBytes(exportFile); }

std::string ExportFileForSettings(const QString& path) { return PathBytes(path); }

}  // namespace updater
