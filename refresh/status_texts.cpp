/*
 * Words what happened in a download, a page read, a file save or a check of settings as English
 * text for the user. Helpers in the unnamed namespaces take their words from constant tables and
 * switches, and the public functions join them, often as `text (reason)` through WithReason. Where
 * several causes could apply, the order of the checks decides which one is told, the more specific
 * before the more general. Bytes that come from a page, a setting or Lua go through Decoded or
 * Shown on their way into a QString. Nothing is remembered between calls.
 */
#include "refresh/status_texts.h"

#include <QDir>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <optional>
#include <utility>

#include "download/error_numbers.h"
#include "download/low_speed_meter.h"
#include "download/request_end.h"
#include "export/exported_members.h"
#include "files/file_saver.h"
#include "files/path_bytes.h"
#include "refresh/displayed_text.h"
#include "refresh/refresh_faults.h"
#include "settings/bid_settings.h"
#include "standings/classic_page_reader.h"
#include "standings/plus_export_reader.h"
#include "text/ascii_text.h"

namespace updater {
namespace {

// Keeps the two kinds of number in kReasons apart, so that a site's status code cannot pick the
// words of an error number.
enum class Said { ErrorNumber, SiteAnswer };

struct Reason {
  Said what;
  int code;  // an error number, or a status code of the site
  const char* text;
};

// Why a request failed, by its error number, as the README's table says it
// (but the reasons that restate a limit, below); and what to do about a
// site's answer, where there is something useful to say.
constexpr Reason kReasons[] = {
    {Said::ErrorNumber, wsa::kAccessDenied,
     "the TLS handshake failed or the server's certificate is not trusted"},
    {Said::ErrorNumber, wsa::kInvalidArgument,
     "the address has no host, its host holds a control character or a blank, or its port is "
     "not 1 to 65535"},
    {Said::ErrorNumber, wsa::kWouldBlock,
     "the system could not go on with the connection just now"},
    {Said::ErrorNumber, wsa::kInProgress, "a socket operation was still under way"},
    {Said::ErrorNumber, wsa::kMessageSize, "a message was too large for the socket"},
    {Said::ErrorNumber, wsa::kProtocolType, "the server's reply is not HTTP or breaks its rules"},
    {Said::ErrorNumber, wsa::kNotSupported, "the system does not support the socket operation"},
    {Said::ErrorNumber, wsa::kAddressInUse, "the local address is already in use"},
    {Said::ErrorNumber, wsa::kAddressNotAvailable, "the address is not available on this computer"},
    {Said::ErrorNumber, wsa::kNetworkUnreachable, "the network is unreachable"},
    {Said::ErrorNumber, wsa::kConnectionAborted,
     "the connection closed in the middle of the reply's header"},
    {Said::ErrorNumber, wsa::kConnectionReset,
     "the server reset the connection while the page arrived"},
    {Said::ErrorNumber, wsa::kNoBuffers, "the reply is too large, or memory ran out"},
    {Said::ErrorNumber, wsa::kConnectionRefused,
     "the connection was refused: nothing listens at that host and port"},
    {Said::ErrorNumber, wsa::kHostUnreachable, "the host is unreachable: no route to it"},
    {Said::ErrorNumber, wsa::kSystemCallFailure,
     "the system reported a socket failure it did not name"},
    {Said::ErrorNumber, wsa::kHostNotFound, "the host name does not exist"},
    {Said::ErrorNumber, wsa::kTryAgain, "the host name could not be looked up just now"},
    {Said::SiteAnswer, 401, "put the user name and password into the address"},
    {Said::SiteAnswer, 429, "try again later"},
    {Said::SiteAnswer, 503, "try again later"},
};

// The reason's text, or nullptr where the table has none.
const char* Find(Said what, int code) {
  // Kind and code must both match. A number without an entry is normal: status 404 has none, so
  // SiteAnswer shows it without a hint.
  const auto* found = std::find_if(std::begin(kReasons), std::end(kReasons), [&](const Reason& r) {
    return r.what == what && r.code == code;
  });
  return found == std::end(kReasons) ? nullptr : found->text;
}

// 102400 as "102,400", as the other texts write numbers.
QString Grouped(std::uint64_t number) {
  QString digits = QString::number(number);
  // Works from the right end to the left, so a comma put in does not shift the places still to
  // come. 1234567 gets one at 4 and then at 1, which gives 1,234,567; for 123 the start is 0 and
  // nothing is put in.
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
  return digits;
}

// The reasons that restate a limit, from the constants that enforce it; none
// for another number.
std::optional<QString> LimitReason(std::uint16_t code) {
  // These two numbers have no entry in kReasons. Their texts are built from the constants, so a
  // changed limit changes the message with it.
  if (code == wsa::kTimedOut) {
    return QStringLiteral("timed out: less than ") + Grouped(kLowSpeedBytesPerSecond) +
           QStringLiteral(" bytes per second over ") + QString::number(kLowSpeedTime.count()) +
           QStringLiteral(" seconds");
  }
  if (code == wsa::kTooManyLoops) {
    return QStringLiteral("more than ") + QString::number(kMaxRelocations) +
           QStringLiteral(" relocations in one request");
  }
  return std::nullopt;
}

// An https address of a site that speaks only http.
constexpr char kAnswersWithoutTls[] =
    "the site answers without TLS: write http:// instead of https:// at the address's start";

// NoMembersText uses this one for status 200 and the next one, followed by the site's answer, for
// other statuses.
constexpr char kNoMemberLinks[] = "no member links on this page";
constexpr char kNoMembers[] = "no members on this page";
constexpr char kNoReply[] = "the site sent no reply";

// A reason phrase is the site's text: only its first printable ASCII bytes
// are shown, each other byte as "?".
constexpr qsizetype kShownReasonBytes = 80;

QString Shown(std::string_view reasonPhrase) {
  QString shown;
  // A phrase shorter than the limit is taken whole. A byte such as 0xE9 fails the test below
  // whether char is signed (it is negative) or unsigned (it is above 0x7e).
  for (const char c : reasonPhrase.substr(0, kShownReasonBytes))
    shown += c >= 0x20 && c <= 0x7e ? QLatin1Char(c) : QLatin1Char('?');
  return shown;
}

// "the site answered 404 Not Found", with a hint where one helps.
QString SiteAnswer(int status, std::string_view reasonPhrase) {
  // Status 0 is told as no reply at all, so neither a number nor a phrase is added.
  if (status == 0) return QLatin1String(kNoReply);
  QString answer = QStringLiteral("the site answered ") + QString::number(status);
  if (!reasonPhrase.empty()) answer += QLatin1Char(' ') + Shown(reasonPhrase);
  // With an entry in the table the answer grows to, for example, `the site answered 503 Service
  // Unavailable: try again later`.
  if (const char* hint = Find(Said::SiteAnswer, status))
    answer += QStringLiteral(": ") + QLatin1String(hint);
  return answer;
}

// The blank before the bracket stays when `text` is empty. NotComparedText relies on that, as its
// result is appended to a finished status.
QString WithReason(const QString& text, const QString& reason) {
  return text + QStringLiteral(" (") + reason + QLatin1Char(')');
}

// Just the count 1 takes the singular; 0 gives `0 bytes`.
QString Bytes(std::uint64_t count) {
  return Grouped(count) + (count == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
}

// Where the server's close cut the body short.
QString CutShortReason(const BodyCutShort& cut) {
  // Without a declared length there is no total to compare with, so the text gives what arrived
  // and names the missing last chunk.
  if (!cut.declared) {
    return QStringLiteral("the connection closed before the last chunk, after ") +
           Bytes(cut.received);
  }
  QString declared = Bytes(*cut.declared);
  // A length that reaches the cap is worded as a lower bound, not as an exact size.
  if (*cut.declared >= kReplyNumberCap)
    declared = Grouped(*cut.declared) + QStringLiteral(" or more bytes");
  return QStringLiteral("the connection closed after ") + Grouped(cut.received) +
         QStringLiteral(" of ") + declared;
}

// What a reply whose framing breaks the rules did; nullptr for another fault.
const char* FramingFaultDetail(ReplyFault fault) {
  switch (fault) {
    case ReplyFault::ConflictingLength:
      return "it gives two different lengths";
    case ReplyFault::InvalidLength:
      return "its length (Content-Length) is not a decimal number";
    case ReplyFault::InvalidTransferCoding:
      return "its transfer coding (Transfer-Encoding) does not say where the page ends";
    case ReplyFault::UnreadableCoding:
      return "it sends the page in a transfer coding other than chunked, which was not asked for "
             "and cannot be read";
    // nullptr sends RequestDoneText on to the general text for the error number.
    default:
      return nullptr;
  }
}

QString ErrorNumberText(std::uint16_t code) {
  return QStringLiteral("Error code: ") + QString::number(code);
}

// "Page read stopped at line 12: <reason>".
std::string PageReadStopped(std::size_t line, const std::string& reason) {
  return "Page read stopped at line " + std::to_string(line) + ": " + reason;
}

// "'<text>' is not a valid floating point value": points that are no number.
std::string NotANumberReason(std::string_view points) {
  constexpr std::string_view kTail = "' is not a valid floating point value";
  std::string reason;
  // The points text comes from the page and can be long, so the room is taken once: the text, the
  // tail with its closing quote, and one byte for the opening quote.
  reason.reserve(points.size() + kTail.size() + 1);
  reason += '\'';
  reason += points;
  reason += kTail;
  return reason;
}

// A member link among the last seven lines: the line the points were looked
// for on, counted from 0, is past the page's last.
std::string MissingPointsLineReason(std::size_t linkLine) {
  return "List index out of bounds (" + std::to_string(linkLine - 1 + kPointsLineDistance) + ")";
}

// What made an export's document faulty, in words.
std::string DocumentFaultReason(const PageRead& read) {
  // The fault decides which other field of `read` holds something to show: `detail` for the XML
  // reader's message and the encoding's name, `byte` for the byte that is not UTF-8.
  switch (read.fault) {
    case DocumentFault::kXml:
      return read.detail;  // the XML reader's own words
    case DocumentFault::kNotUtf8:
      return "byte " + ascii::HexByte(read.byte) + " hex is not UTF-8";
    case DocumentFault::kUnsupportedEncoding:
      return "encoding " + read.detail + " is not supported";
    case DocumentFault::kTooManyEntityReferences:
      return "more than " + std::to_string(kMaxEntityReferences) + " entity references";
    case DocumentFault::kTooDeep:
      return "elements nested more than " + std::to_string(kMaxExportDepth) + " deep";
    case DocumentFault::kRootNotResponse:
      return "the first element is not response";
    case DocumentFault::kNone:
      break;
  }
  return {};
}

// "No pool 3 in this export (pools: 1 Default, 2 Events)".
std::string NoPoolText(const PageRead& read) {
  std::string text = "No pool " + read.detail + " in this export (pools: ";
  // The loop below adds nothing for an empty list, so the text then ends in `(pools: none)`.
  if (read.pools.empty()) text += "none";
  for (std::size_t i = 0; i < read.pools.size(); ++i) {
    if (i > 0) text += ", ";
    text += read.pools[i].id + " " + read.pools[i].name;
  }
  return text + ")";
}

}  // namespace

// Asks the limits first and the table second. A number that neither knows is shown bare, as `Error
// code: N`.
QString ErrorCodeText(std::uint16_t code, const QString& failureText) {
  const QString text = ErrorNumberText(code);
  if (const std::optional<QString> limit = LimitReason(code)) return WithReason(text, *limit);
  const char* reason = Find(Said::ErrorNumber, code);
  if (!reason) return text;
  QString said = QLatin1String(reason);
  // The TLS text is added to this reason alone, the one that speaks of the handshake and the
  // certificate. For other numbers `failureText` is ignored.
  if (code == wsa::kAccessDenied && !failureText.isEmpty())
    said += QStringLiteral(": ") + failureText;
  return WithReason(text, said);
}

// The first three checks must stay ahead of the plain error number: they show that same number
// with a closer reason, which ErrorCodeText would replace with the general one.
QString RequestDoneText(const RequestEnd& end, const QString& current) {
  if (end.cutShort)
    return WithReason(ErrorNumberText(end.errorCode), CutShortReason(*end.cutShort));
  if (end.detail == EndDetail::AnsweredWithoutTls)
    return WithReason(ErrorNumberText(end.errorCode), QLatin1String(kAnswersWithoutTls));
  if (const char* detail = FramingFaultDetail(end.replyFault)) {
    // The general reason for the number comes first, and the rule that was broken follows after a
    // colon.
    return WithReason(ErrorNumberText(end.errorCode),
                      QLatin1String(Find(Said::ErrorNumber, end.errorCode)) + QStringLiteral(": ") +
                          QLatin1String(detail));
  }
  if (end.errorCode != 0) return ErrorCodeText(end.errorCode, end.tlsText);
  // An empty text means there is nothing to add: StandingsRefresh::EndRequest then leaves the
  // status that is already shown.
  if (end.pageEnded) return {};
  // No error, yet no page came to its end. The current status is kept and the site's answer is put
  // behind it in brackets.
  return WithReason(current, SiteAnswer(end.status, end.reason));
}

QString NoMembersText(int status, std::string_view reasonPhrase) {
  const QString downloaded = QLatin1String(kFileDownloadedText);
  // With status 200 the page itself is the finding. With another status the answer may explain why
  // there are no members, so it is told too.
  if (status == 200) return WithReason(downloaded, QLatin1String(kNoMemberLinks));
  return WithReason(downloaded, QLatin1String(kNoMembers) + QStringLiteral("; ") +
                                    SiteAnswer(status, reasonPhrase));
}

// Returns bytes, not a QString, because `detail` can hold text of the page in any encoding.
// StatusAfterReading decodes the finished message in one go.
std::string ReadStopText(const PageRead& read) {
  switch (read.stop) {
    case ReadStop::kNone:
      return {};
    // Here `stopLine` is the line of the member link, as the points line does not exist. For
    // points that are no number it is the points line itself.
    case ReadStop::kPointsLineMissing:
      return PageReadStopped(read.stopLine, MissingPointsLineReason(read.stopLine));
    case ReadStop::kPointsNotANumber:
      return PageReadStopped(read.stopLine, NotANumberReason(read.detail));
    case ReadStop::kDocumentFault:
      return PageReadStopped(read.stopLine, DocumentFaultReason(read));
    case ReadStop::kSiteAnswer:
      return "The site answered: " + read.detail;
    case ReadStop::kNoPool:
      return NoPoolText(read);
  }
  return {};
}

// A stopped read is told before the rows are looked at, so a list read in part is not reported as
// a plain download, and an empty one is not blamed on missing links.
QString StatusAfterReading(const PageRead& read, int status, std::string_view reasonPhrase) {
  if (!read.ok()) return Decoded(ReadStopText(read));
  if (read.rows.empty()) return NoMembersText(status, reasonPhrase);
  return QLatin1String(kFileDownloadedText);
}

namespace {

// `Max dkps: "5o0"`: a field's caption and what it holds.
QString FieldHolding(std::string_view caption, std::string_view typed) {
  // The quotes let the user see an empty value or blanks at its ends: an empty field reads `Max
  // dkps: ""`.
  return Decoded(caption) + QStringLiteral(": \"") + Decoded(typed) + QLatin1Char('"');
}

QString NotANumberText(const BidNumberField& field, std::string_view typed) {
  return FieldHolding(field.caption, typed) + QStringLiteral(" is not a number");
}

}  // namespace

// Gives the general message and then the field at fault in brackets, ending for example in `(Max
// dkps: "5o0" is not a number)`.
QString NumericFieldsErrorText(const BidNumberField& field, std::string_view typed) {
  return WithReason(QLatin1String(kNumericFieldsErrorText), NotANumberText(field, typed));
}

QString ShownPath(const QString& path) {
  // Goes through the path's bytes and Decoded, the same way that a path takes in
  // LogWriteFailureText, so both show it alike.
  return Decoded(PathBytes(QDir::toNativeSeparators(path)));
}

QString ExportedText(std::size_t members, const QString& path) {
  // 0 takes the plural as well: `Exported 0 members to`.
  const QString noun =
      members == 1 ? QStringLiteral(" member to ") : QStringLiteral(" members to ");
  return QStringLiteral("Exported ") + QString::number(members) + noun + ShownPath(path);
}

QString UnknownMembersReason(const MemberFile& old) {
  using State = MemberFile::State;
  switch (old.state) {
    // No reason is needed for these two: the file was read, or there is none to read.
    case State::kRead:
    case State::kMissing:
      return {};
    case State::kUnreadable:
      return QStringLiteral("it is no regular file or cannot be read");
    case State::kTooLarge:
      // The shift divides by 1,048,576 and drops the remainder, so a cap of 3.5 MiB would show as
      // 3.
      return QStringLiteral("it is larger than ") + Grouped(kMemberFileCap >> 20) +
             QStringLiteral(" MiB");
    case State::kNotLoaded:
      return QStringLiteral("Lua cannot load it: ") + Decoded(old.luaMessage);
    case State::kFailed:
      return QStringLiteral("Lua stopped at an error as it ran it: ") + Decoded(old.luaMessage);
    case State::kOutOfMemory:
      return QStringLiteral("running it takes Lua more than ") +
             Grouped(kMemberFileLimits.memoryBytes >> 20) + QStringLiteral(" MiB of memory");
    case State::kTooManyInstructions:
      return QStringLiteral("running it takes Lua more than ") +
             Grouped(kMemberFileLimits.instructions) + QStringLiteral(" instructions");
    case State::kTooLong:
      // The cast cuts to whole seconds: a limit of 2500 milliseconds would read as 2 seconds.
      return QStringLiteral("running it takes Lua longer than ") +
             QString::number(
                 std::chrono::duration_cast<std::chrono::seconds>(kMemberFileLimits.runTime)
                     .count()) +
             QStringLiteral(" seconds");
  }
  // Reached just for a value outside the enumeration. The switch has no default, so a compiler
  // that warns about unhandled enumerators can point out a new state.
  return {};
}

QString NotComparedText(const MemberFile& old) {
  if (old.Known()) return {};
  return WithReason({}, QStringLiteral("the file it replaced could not be compared: ") +
                            UnknownMembersReason(old));
}

namespace {

// "Replace\nPATH\nwith <what>?", the path on a line of its own.
QString ReplacePathWith(const QString& path, const char* with) {
  // The closing question mark belongs to this text. Callers add further sentences after it, and
  // those bring their own leading blank.
  return QStringLiteral("Replace\n") + ShownPath(path) + QStringLiteral("\nwith ") +
         QLatin1String(with) + QLatin1Char('?');
}

// " Whether it lists members is not known: <reason>." for a file whose
// members are not known; empty for one whose are.
QString UnknownMembersSentence(const MemberFile& old) {
  if (old.Known()) return {};
  return QStringLiteral(" Whether it lists members is not known: ") + UnknownMembersReason(old) +
         QLatin1Char('.');
}

}  // namespace

QString ReplaceWithEmptyListQuestion(const QString& path, const MemberFile& old) {
  // Nothing is said about the old file's members when they are known; the last part is then empty
  // and the text ends with the question mark.
  return QStringLiteral("The member list is empty. ") +
         ReplacePathWith(path, "a file without members") + UnknownMembersSentence(old);
}

QString EmptyListRefusal(const QString& path, const MemberFile& old) {
  const QString allow = QStringLiteral("; --allow-empty replaces it");
  // A known file is said to list members without a look at them. That holds because
  // QuestionBeforeReplacing asks nothing when the old file is known to be empty; another caller
  // has to rule that case out too.
  if (old.Known())
    return QStringLiteral("the page has no members and ") + ShownPath(path) +
           QStringLiteral(" lists some") + allow;
  return QStringLiteral("the page has no members and whether ") + ShownPath(path) +
         QStringLiteral(" lists members is not known (") + UnknownMembersReason(old) +
         QLatin1Char(')') + allow;
}

QString ReplaceWithPartOfPageQuestion(const QString& path, std::size_t stopLine,
                                      std::size_t members, const MemberFile& old) {
  const QString count =
      Grouped(members) + (members == 1 ? QStringLiteral(" member") : QStringLiteral(" members"));
  return QStringLiteral("The page's read stopped at line ") + Grouped(stopLine) +
         QStringLiteral(": the list holds only the ") + count + QStringLiteral(" before it. ") +
         ReplacePathWith(path, "this list") +
         (old.Known() ? QStringLiteral(" The file lists members.") : UnknownMembersSentence(old));
}

namespace {

constexpr std::pair<FileFault, const char*> kFileFailureReasons[] = {
    {FileFault::kAccessDenied, "access is denied"},
    {FileFault::kFolderMissing, "the folder does not exist"},
    {FileFault::kDiskFull, "the disk is full"},
    {FileFault::kQuotaFull, "your disk quota is used up"},
    {FileFault::kReadOnlyDisk, "the disk is read-only"},
    {FileFault::kNameTooLong, "the name is longer than the folder allows"},
    {FileFault::kNameNotAllowed, "the folder does not allow that name"},
    {FileFault::kIsAFolder, "it is a folder"},
    {FileFault::kNotAFile, "it is a device or a pipe, not a file"},
    {FileFault::kFileTooLarge, "the file is larger than the system allows"},
    {FileFault::kInUse, "another program holds the file open"},
    {FileFault::kLinkLoop, "its links lead round in a loop"},
    {FileFault::kDeviceError, "the disk reported a fault"},
};

}  // namespace

// A fault with an entry gets its words. kNone gives an empty text, which makes SaveFailureText
// leave out the brackets, and a fault without an entry is shown by the system's own number, such
// as `system error 5`.
QString FileFailureReason(const FileFailure& failure) {
  for (const auto& [fault, reason] : kFileFailureReasons) {
    if (fault == failure.fault) return QLatin1String(reason);
  }
  if (failure.fault == FileFault::kNone) return {};
  return QStringLiteral("system error ") + QString::number(failure.systemCode);
}

namespace {

// File and stage together pick the words, so a new file needs a row for both stages in the table
// below.
struct SaveFailureWords {
  SavedFile file;
  SaveStage stage;
  const char* text;
};

// Each file has words for each stage: config.ini and the log say the same at
// either.
constexpr SaveFailureWords kSaveFailureTexts[] = {
    {SavedFile::kAddOnData, SaveStage::kCreate, "Cannot create file"},
    {SavedFile::kAddOnData, SaveStage::kWrite, "Cannot write file"},
    {SavedFile::kSettings, SaveStage::kCreate, "Unable to write to"},
    {SavedFile::kSettings, SaveStage::kWrite, "Unable to write to"},
    {SavedFile::kRefreshLog, SaveStage::kCreate, "Cannot write the log"},
    {SavedFile::kRefreshLog, SaveStage::kWrite, "Cannot write the log"},
};

std::string_view SaveFailureWordsFor(SavedFile file, SaveStage stage) {
  const auto* found = std::find_if(
      std::begin(kSaveFailureTexts), std::end(kSaveFailureTexts),
      [&](const SaveFailureWords& words) { return words.file == file && words.stage == stage; });
  // A pair that is not in the table gives an empty view, and SaveFailureMessage is then just a
  // blank and the path.
  return found != std::end(kSaveFailureTexts) ? found->text : std::string_view();
}

}  // namespace

// Joins bytes and leaves the decoding to SaveFailureText, so a caller that wants the bytes gets
// the path as it was stored.
std::string SaveFailureMessage(const SaveFailure& failure) {
  return std::string(SaveFailureWordsFor(failure.file, failure.stage)) + ' ' + failure.path;
}

QString SaveFailureText(const SaveFailure& failure) {
  const QString message = Decoded(SaveFailureMessage(failure));
  const QString reason = FileFailureReason(failure.why);
  return reason.isEmpty() ? message : WithReason(message, reason);
}

QString LogWriteFailureText(const QString& path, const FileFailure& why) {
  // The stage is fixed at kWrite. The table has the same words for the log at both stages, so the
  // message does not depend on it.
  return SaveFailureText(
      {SavedFile::kRefreshLog, SaveStage::kWrite, PathBytes(QDir::toNativeSeparators(path)), why});
}

QString FailureText(const std::exception& error) {
  // The pointer form of the cast gives null for another kind of exception instead of throwing.
  // Such an error has no stage or fault to word, so its own message is shown.
  const auto* save = dynamic_cast<const EFileSaveError*>(&error);
  return save ? SaveFailureText(save->Failure()) : Decoded(error.what());
}

QString RefreshFaultText(const RefreshFault& fault) {
  // A fault that names no number field concerns the URL. Its reason is the table entry for
  // kInvalidArgument, the same one that RefreshFailureText ends up with.
  if (fault.number) return NotANumberText(*fault.number, fault.typed);
  return FieldHolding("URL", fault.typed) + QStringLiteral(" is no address to download from: ") +
         QLatin1String(Find(Said::ErrorNumber, wsa::kInvalidArgument));
}

// Gives the message that a failed refresh shows, while RefreshFaultText describes the value at
// fault for a list.
QString RefreshFailureText(const RefreshFault& fault) {
  if (fault.number) return NumericFieldsErrorText(*fault.number, fault.typed);
  return ErrorCodeText(wsa::kInvalidArgument, QString());
}

// `faults` must hold at least one entry, since front() on an empty vector is undefined. All faults
// are listed, one to a line, but the failure quoted is that of the first, so their order matters.
QString CloseWithRefreshFaultsQuestion(const std::vector<RefreshFault>& faults) {
  QString question = QStringLiteral("A refresh cannot use these values:\n");
  for (const RefreshFault& fault : faults) question += RefreshFaultText(fault) + QLatin1Char('\n');
  return question +
         QStringLiteral(
             "\nconfig.ini keeps them as they are, and every refresh from it (updater --export, "
             "a scheduled refresh) then fails with:\n") +
         RefreshFailureText(faults.front()) +
         QStringLiteral("\n\nGo back and correct them, or close anyway?");
}

}  // namespace updater
