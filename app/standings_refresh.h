#pragma once
// "Parse" and the export's save as both front ends run them, the window and
// the command line: the download of the standings page into PageBuffer, the
// reading of each body that ends into the member list, the status text of
// every step, the add-on's file of the list and the bidding settings, and the
// save that asks before a file without members replaces one that lists
// members. Widget-free: the front ends only show what it reports.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/member_list_model.h"
#include "download/http_cli.h"
#include "export/member_changes.h"
#include "settings/bid_settings.h"

namespace updater {

// The add-on's file as an export makes it: its text, the member rows it
// lists, the decimal separator they were read with, and the page's line
// where the read of the page they came from stopped early.
struct AddOnFile {
  std::string text;
  std::shared_ptr<const std::vector<MemberRow>> rows;
  char decimalSeparator = '.';
  std::optional<std::size_t> readStoppedAtLine;
};

// Why a save asks before it replaces a file: the window's question, and the
// command line's words for a refusal, after "Not exported: ".
struct ReplaceQuestion {
  QString question;
  QString refusal;
};

class StandingsRefresh : public QObject {
  Q_OBJECT
 public:
  explicit StandingsRefresh(QObject* parent = nullptr);

  // "Parse" of `url`: empties PageBuffer and the member list, and starts the
  // download. While a download runs it changes nothing and gives false: the
  // running download keeps its bytes, and the client would refuse the
  // request anyway.
  bool Fetch(const std::string& url);

  // Whether the rows keep the points' decimals; read as each body is read.
  void SetAllowFloats(bool allow) { allowFloats_ = allow; }

  const QByteArray& Page() const { return PageBuffer; }
  MemberListModel& Members() { return members_; }
  const MemberListModel& Members() const { return members_; }
  // True when the last "Parse" brought a body and its read reached the body's end.
  bool PageReadWhole() const { return lastReadWhole_.value_or(false); }
  // What the status line shows: the text that a download's or an export's
  // last step set.
  const QString& Status() const { return status_; }

  // The add-on's file of the member list and `bids`; nothing when one of the
  // numeric fields is no number, and the status then says so.
  std::optional<AddOnFile> MakeAddOnFile(const BidSettings& bids);

  // Saves `file` as the whole file at `path`, where `replaceAgreed` is asked
  // first when a file without members, or one with members from a page read
  // only in part, would replace a file that lists members or of which that
  // is not known (Lua cannot load it, it cannot be read, ...). Gives whether
  // it saved; the status says "Exported ..." with what changed against the
  // file it replaced, or "Not exported". A save that fails throws, and the
  // file stays as it was.
  bool Save(const QString& path, const AddOnFile& file,
            const std::function<bool(const ReplaceQuestion&)>& replaceAgreed);
  // What the last save changed in the member table of the file it replaced.
  const MemberChanges& Changes() const { return changes_; }

 signals:
  // The client's events, each with the status text it sets.
  void SessionConnected(const QString& status);
  void SocketError(const QString& status);
  void DocData(const QString& status);
  // A body ended, and the member list holds what it read.
  void DocEnd(const QString& status);
  // The request is done; `status` is empty where the page's own text stands.
  void RequestDone(std::uint16_t errCode, const QString& status);

 private:
  void BindClient();
  void BeginBody();
  void AppendPiece(const char* buffer, int len);
  void ReadBody();
  void EndRequest(std::uint16_t errCode);

  QByteArray PageBuffer;
  // Where the last reply's body begins in PageBuffer: a relocation's or a
  // refused first try's body may lie in front of it.
  std::size_t lastBodyStart_ = 0;
  // The fetched address's fragment, without '#' (a "pool=<id>" picks the
  // pool of a points export); empty without one.
  std::string fragment_;
  bool allowFloats_ = false;
  MemberListModel members_;
  // Whether the last body of the last "Parse" was read to its end; nothing
  // before a body ended.
  std::optional<bool> lastReadWhole_;
  // The line where the read of the body the list holds stopped early.
  std::optional<std::size_t> listStoppedAtLine_;
  QString status_;
  MemberChanges changes_;
  // Last, so that it goes first, while what its events reach is still there.
  THttpCli HttpCli1{this};
};

// The remembered file kept in config.ini, and back: a path's own bytes
// (files/path_bytes.h).
QString ExportFileFromSettings(const std::string& exportFile);
std::string ExportFileForSettings(const QString& path);

}  // namespace updater
