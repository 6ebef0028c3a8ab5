#pragma once
// The status texts that end a download, for every front end alike: the
// specified text first, then a short reason in parentheses, from one table
// of reasons.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_faults.h"
#include "files/file_saver.h"
#include "standings/page_read.h"

namespace updater {

// The texts a download's events put into the status line.
inline constexpr char kRequestingText[] = "Requesting URL to webserver";
inline constexpr char kUnableToConnectText[] = "Unable to connect";
inline constexpr char kFileDownloadedText[] = "file downloaded";

struct RequestEnd;

// "Error code: N (reason)"; a number without a reason of its own stands
// alone. `failureText` names what failed where that helps (a TLS failure).
QString ErrorCodeText(std::uint16_t code, const QString& failureText);

// What the status line says once a request ended as `end`: the error code
// for a failed request (for a page that the server's close cut short, with
// how far it got); `current` followed by what the site answered for one that
// ended without a page; else nothing (an empty text), since the page's own
// text stands.
QString RequestDoneText(const RequestEnd& end, const QString& current);

// "file downloaded" with the reason why a page gave no members: the site
// answered otherwise than 200, or the page holds no member links.
QString NoMembersText(int status, std::string_view reasonPhrase);

// The texts of a page once it is read, and of an export.

struct BidNumberField;
struct MemberFile;

// "Page read stopped at line 12: <reason>" for a stop in the page, "The site
// answered: <error>" or "No pool 3 in this export (pools: 1 Default, 2
// Events)"; empty for a read to the end. The bytes are the page's, UTF-8 as
// far as it is.
std::string ReadStopText(const PageRead& read);

// The status text once a body is read: "file downloaded", why the read
// stopped, or why the page, of a reply with `status`, gave no members.
QString StatusAfterReading(const PageRead& read, int status, std::string_view reasonPhrase);

inline constexpr char kNumericFieldsErrorText[] = "There are error in numeric values";
inline constexpr char kNotExportedText[] = "Not exported";

// kNumericFieldsErrorText followed by the field that failed and what was
// typed into it, e.g. `... (Max dkps: "5o0" is not a number)`.
QString NumericFieldsErrorText(const BidNumberField& field, std::string_view typed);

// A path in a message, as the messages about files show it: in native
// separators, and a name's bytes that are no UTF-8 as displayed_text.h shows
// such bytes.
QString ShownPath(const QString& path);

// "Exported N members to PATH", or "Exported 1 member to PATH".
QString ExportedText(std::size_t members, const QString& path);

// The command line's: no FILE given and none remembered.
inline constexpr char kNoExportFileText[] =
    "No file to export to: name one (updater --export FILE) or export once from the window";

// Why the old file's members are not known (MemberFile::Known), in plain
// words: "it cannot be read", "Lua cannot load it: line 3: '}' expected near
// 'x'", "running it takes Lua more than 100,000,000 instructions". Lua's
// message is the file's bytes, decoded to be shown.
QString UnknownMembersReason(const MemberFile& old);

// What follows "Exported N members to PATH" where the old file's members are
// not known: " (the file it replaced could not be compared: <reason>)";
// empty where they are.
QString NotComparedText(const MemberFile& old);

// The question before an empty member list replaces the file at `path`, which
// lists members or of which that is not known, with the path on a line of
// its own.
QString ReplaceWithEmptyListQuestion(const QString& path, const MemberFile& old);

// The command line's refusal of the same, after "Not exported: ".
QString EmptyListRefusal(const QString& path, const MemberFile& old);

// The question before a list from a page whose read stopped early at
// `stopLine` replaces the file at `path`, which lists members or of which
// that is not known, with the path on a line of its own.
QString ReplaceWithPartOfPageQuestion(const QString& path, std::size_t stopLine,
                                      std::size_t members, const MemberFile& old);

// The texts of a save that failed.

// Why the system refused a save, in plain words: "access is denied", "the
// folder does not exist", "the disk is full"; "system error N" for a cause
// without words of its own; empty where the system gave no reason.
QString FileFailureReason(const FileFailure& failure);

// A failed write's words and path, as bytes, from one table of each file's
// words: "Cannot create file Quorvane.lua" or "Cannot write file
// Quorvane.lua" for the add-on's file, "Unable to write to
// C:\Users\Jo\config.ini" for config.ini, "Cannot write the log
// updater.log".
std::string SaveFailureMessage(const SaveFailure& failure);

// SaveFailureMessage, decoded to be shown, followed by the system's reason
// in parentheses where it gave one: "Cannot create file
// C:\ro\Quorvane.lua (access is denied)".
QString SaveFailureText(const SaveFailure& failure);

// The text of a line that could not be added to the log at `path`: "Cannot
// write the log PATH (the disk is full)", the path in native separators.
QString LogWriteFailureText(const QString& path, const FileFailure& why);

// The text of what a step threw, as the message box and the command line
// show it: a failed save's SaveFailureText, else the error's own message.
QString FailureText(const std::exception& error);

// The texts of a value that a refresh cannot use (refresh/refresh_faults.h).

struct RefreshFault;

// What the status line says while it is typed: `Max dkps: "5o0" is not a
// number`, or `URL: "http://" is no address to download from: <reason>`.
QString RefreshFaultText(const RefreshFault& fault);

// What a refresh ends with on the value, as `updater --export` prints it: the
// export's NumericFieldsErrorText, or the request's "Error code: 10022 (...)".
QString RefreshFailureText(const RefreshFault& fault);

// The question before the window closes with `faults` (at least one) in its
// fields: each of them, and what a refresh from config.ini then fails with.
QString CloseWithRefreshFaultsQuestion(const std::vector<RefreshFault>& faults);

}  // namespace updater
