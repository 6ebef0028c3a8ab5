#include "refresh/standings_refresh.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "download/http_url.h"
#include "export/exported_members.h"
#include "export/lua_export.h"
#include "refresh/locale_separator.h"
#include "refresh/status_texts.h"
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
  HttpCli1.OnSessionConnected = [this] { SetStatus(QLatin1String(kRequestingText)); };
  HttpCli1.OnSocketError = [this] { SetStatus(QLatin1String(kUnableToConnectText)); };
  HttpCli1.OnDocBegin = [this](const BodyStart& start) { BeginBody(start); };
  HttpCli1.OnDocData = [this](const char* buffer, int len) { AppendPiece(buffer, len); };
  HttpCli1.OnDocEnd = [this] { ReadBody(); };
  HttpCli1.OnRequestDone = [this](const RequestEnd& end) { EndRequest(end); };
}

void StandingsRefresh::SetStatus(const QString& status) {
  status_ = status;
  emit StatusChanged(status_);
}

void StandingsRefresh::SetRows(std::vector<MemberRow> rows) {
  // A new vector: rows handed out before stay as they were.
  rows_ = std::make_shared<const std::vector<MemberRow>>(std::move(rows));
  emit RowsChanged();
}

bool StandingsRefresh::Fetch(const std::string& url) {
  if (!HttpCli1.Ready()) return false;
  fragment_ = FragmentOf(url).value_or(std::string_view());
  // Emptied, keeping its room: a repeated download fills memory already mapped.
  PageBuffer.resize(0);
  lastBodyStart_ = 0;
  lastReadWhole_.reset();
  listStoppedAtLine_.reset();
  // The rows of an earlier download go at once: should this one fail, no
  // export can write their points as if they were the new ones.
  if (!rows_->empty()) SetRows({});
  HttpCli1.GetASync(url);  // a ready client takes the request
  return true;
}

// Room for the announced body at once, so the page is not copied as it grows;
// no more than the client accepts. A relocation's body may already lie in front.
void StandingsRefresh::BeginBody(const BodyStart& start) {
  PageBuffer.reserve(PageBuffer.size() + static_cast<qsizetype>(start.roomToReserve));
  lastBodyStart_ = static_cast<std::size_t>(PageBuffer.size());
  lastBodyStatus_ = start.status;
  lastBodyReason_ = start.reason;
}

void StandingsRefresh::AppendPiece(const char* buffer, int len) {
  ReserveForAppend(PageBuffer, len);
  PageBuffer.append(buffer, len);
  SetStatus(QString::number(PageBuffer.size()));
}

void StandingsRefresh::ReadBody() {
  // The rows before go first, so that a long list is never held twice.
  if (!rows_->empty()) SetRows({});
  const std::string_view page(PageBuffer.constData(), static_cast<std::size_t>(PageBuffer.size()));
  const std::string_view lastBody = page.substr(std::min(lastBodyStart_, page.size()));
  PageRead read = ReadMembers(page, lastBody, PoolFromFragment(fragment_), LocaleDecimalSeparator(),
                              allowFloats_);
  lastReadWhole_ = read.ok();
  listStoppedAtLine_.reset();
  if (!read.ok()) listStoppedAtLine_ = read.stopLine;
  const QString status = StatusAfterReading(read, lastBodyStatus_, lastBodyReason_);
  SetRows(std::move(read.rows));
  SetStatus(status);
}

void StandingsRefresh::EndRequest(const RequestEnd& end) {
  // Room reserved for more than came, or left from an earlier larger page, goes back.
  PageBuffer.squeeze();
  const QString text = RequestDoneText(end, status_);
  if (!text.isEmpty()) SetStatus(text);
  emit Finished({end, lastReadWhole_.value_or(false), status_});
}

std::optional<AddOnFile> StandingsRefresh::MakeAddOnFile(const BidSettings& bids) {
  const char separator = LocaleDecimalSeparator();
  if (const BidNumberField* refused = FirstFieldNotANumber(bids, separator)) {
    status_ = NumericFieldsErrorText(*refused, bids.*refused->text);
    return std::nullopt;
  }
  return AddOnFile{BuildLuaExport(*rows_, bids, separator), rows_, separator, listStoppedAtLine_};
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

}  // namespace updater
