// The catalogue of texts, as tables of values: the texts a download ends
// with (the specified text first, its reason after it in parentheses), and
// those of a reader's stop. No server: the values are what the client and
// the readers report.

#include "refresh/status_texts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "download/request_end.h"

namespace updater {
namespace {

TEST(ErrorCodeText, EachNumberOfTheTableFollowedByItsReason) {
  struct Case {
    std::uint16_t code;
    QString failureText;
    const char* shown;
  };
  const Case cases[] = {
      {10061,
       {},
       "Error code: 10061 (the connection was refused: nothing listens at that host and port)"},
      {11001, {}, "Error code: 11001 (the host name does not exist)"},
      {10062, {}, "Error code: 10062 (more than 20 relocations in one request)"},
      {10060,
       {},
       "Error code: 10060 (timed out: less than 1,024 bytes per second over 30 seconds)"},
      // A TLS failure names what failed; other numbers keep the table's reason alone.
      {10013, "The certificate has expired",
       "Error code: 10013 (the TLS handshake failed or the server's certificate is not trusted: "
       "The certificate has expired)"},
      {10013,
       {},
       "Error code: 10013 (the TLS handshake failed or the server's certificate is not trusted)"},
      {10051, "Network unreachable", "Error code: 10051 (the network is unreachable)"},
      // A number without a reason of its own stands alone.
      {10999, {}, "Error code: 10999"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorCodeText(c.code, c.failureText).toStdString(), c.shown) << c.code;
}

// Every number a request can end with has a reason.
constexpr std::uint16_t kClientNumbers[] = {10013, 10022, 10035, 10036, 10040, 10041, 10045,
                                            10048, 10049, 10051, 10053, 10054, 10055, 10060,
                                            10061, 10062, 10065, 10107, 11001, 11002};

TEST(ErrorCodeText, NoNumberOfTheClientStandsAlone) {
  for (const std::uint16_t code : kClientNumbers) {
    const QString shown = ErrorCodeText(code, {});
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Error code: %1 (").arg(code))) << code;
    EXPECT_TRUE(shown.endsWith(QLatin1Char(')'))) << code;
  }
}

RequestEnd Ended(std::uint16_t errorCode, int status, std::string reason, bool pageEnded,
                 std::optional<BodyCutShort> cutShort = std::nullopt) {
  RequestEnd end;
  end.errorCode = errorCode;
  end.status = status;
  end.reason = std::move(reason);
  end.pageEnded = pageEnded;
  end.cutShort = cutShort;
  return end;
}

// The README's table of error numbers: number, the reason shown, ... ; a
// number may have a row for each of its reasons.
std::multimap<std::uint16_t, QString> ReadmeReasons() {
  QFile readme(QStringLiteral(UPDATER_README));
  EXPECT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text)) << UPDATER_README;
  const QString text = QString::fromUtf8(readme.readAll());
  const qsizetype table = text.indexOf(QStringLiteral("### Error numbers"));
  EXPECT_GE(table, 0) << "no table of error numbers";
  std::multimap<std::uint16_t, QString> reasons;
  const QRegularExpression row(QStringLiteral("^\\| (1\\d{4}) \\| ([^|]*) \\|"),
                               QRegularExpression::MultilineOption);
  for (auto match = row.globalMatch(text, table); match.hasNext();) {
    const QRegularExpressionMatch found = match.next();
    reasons.emplace(static_cast<std::uint16_t>(found.captured(1).toUInt()), found.captured(2));
  }
  return reasons;
}

// The reason in parentheses of an "Error code: N (reason)" text.
QString ReasonOf(std::uint16_t code, const QString& shown) {
  const QString prefix = QStringLiteral("Error code: %1 (").arg(code);
  EXPECT_TRUE(shown.startsWith(prefix) && shown.endsWith(QLatin1Char(')'))) << code;
  return shown.mid(prefix.size(), shown.size() - prefix.size() - 1);
}

// The reasons the status line gives for `code`: the table's, and for 10013
// also that of a site that answers without TLS, which the client ends with it.
QStringList CatalogueReasons(std::uint16_t code) {
  QStringList reasons{ReasonOf(code, ErrorCodeText(code, {}))};
  if (code == 10013) {
    RequestEnd withoutTls = Ended(code, 0, "", false);
    withoutTls.detail = EndDetail::AnsweredWithoutTls;
    reasons << ReasonOf(code, RequestDoneText(withoutTls, {}));
  }
  return reasons;
}

// The README says each reason as the status line does: each row's column
// begins with one of the catalogue's reasons for its number (what follows it
// there, a TLS failure's "what failed" or a cut page's counts, is the status
// line's too), and it lists every number the client ends a request with.
TEST(ErrorCodeText, TheReadmeTableSaysWhatTheCatalogueSays) {
  const std::multimap<std::uint16_t, QString> readme = ReadmeReasons();
  for (const std::uint16_t code : kClientNumbers)
    EXPECT_TRUE(readme.contains(code)) << code << " is not in the README's table";
  for (const auto& [code, column] : readme) {
    const QStringList reasons = CatalogueReasons(code);
    EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(),
                            [&](const QString& reason) { return column.startsWith(reason); }))
        << code << ": the README says \"" << column.toStdString() << "\", the status line \""
        << reasons.join(QStringLiteral("\" or \"")).toStdString() << "\"";
  }
}

TEST(NoMembersText, SaysWhatTheSiteAnswered) {
  struct Case {
    int status;
    std::string reason;
    const char* shown;
  };
  const Case cases[] = {
      {200, "OK", "file downloaded (no member links on this page)"},
      {404, "Not Found",
       "file downloaded (no members on this page; the site answered 404 Not Found)"},
      {401, "Unauthorized",
       "file downloaded (no members on this page; the site answered 401 Unauthorized: put the user "
       "name and password into the address)"},
      {503, "Service Unavailable",
       "file downloaded (no members on this page; the site answered 503 Service Unavailable: try "
       "again later)"},
      {500, "", "file downloaded (no members on this page; the site answered 500)"},
      // The reason phrase is the site's: no control byte or other byte beyond
      // printable ASCII reaches the text, and a long one is cut.
      {403, std::string("Go\x1b[2Jaway\xe9", 11),
       "file downloaded (no members on this page; the site answered 403 Go?[2Jaway?)"},
      {418, std::string(200, 'y'),
       "file downloaded (no members on this page; the site answered 418 yyyyyyyyyyyyyyyyyyyyyyyyyy"
       "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NoMembersText(c.status, c.reason).toStdString(), c.shown) << c.status;
}

// A request without a page says what its last reply was, after the text that
// stands; a page leaves its own text; a failed request gives its error code.
TEST(RequestDoneText, SaysWhatEndedTheRequest) {
  const QString requesting = QStringLiteral("Requesting URL to webserver");
  RequestEnd tls = Ended(10013, 0, "", false);
  tls.tlsText = QStringLiteral("The certificate has expired");
  RequestEnd withoutTls = Ended(10013, 0, "", false);
  withoutTls.detail = EndDetail::AnsweredWithoutTls;
  RequestEnd framing = Ended(10041, 200, "OK", false);
  framing.replyFault = ReplyFault::InvalidLength;
  struct Case {
    const char* what;
    RequestEnd end;
    const char* shown;
  };
  const Case cases[] = {
      {"a challenge without a password in the address", Ended(0, 401, "Unauthorized", false),
       "Requesting URL to webserver (the site answered 401 Unauthorized: put the user name and "
       "password into the address)"},
      {"a reply without a body", Ended(0, 204, "No Content", false),
       "Requesting URL to webserver (the site answered 204 No Content)"},
      {"a body that ended before its first byte", Ended(0, 200, "OK", false),
       "Requesting URL to webserver (the site answered 200 OK)"},
      {"a close without a reply", Ended(0, 0, "", false),
       "Requesting URL to webserver (the site sent no reply)"},
      {"a page: its own text stands", Ended(0, 404, "Not Found", true), ""},
      {"a refused connection", Ended(10061, 0, "", false),
       "Error code: 10061 (the connection was refused: nothing listens at that host and port)"},
      {"a reply whose framing breaks the rules says how", framing,
       "Error code: 10041 (the server's reply is not HTTP or breaks its rules: its length "
       "(Content-Length) is not a decimal number)"},
      {"an https address of a site that speaks only http", withoutTls,
       "Error code: 10013 (the site answers without TLS: write http:// instead of https:// at "
       "the address's start)"},
      {"a TLS failure names what failed", tls,
       "Error code: 10013 (the TLS handshake failed or the server's certificate is not trusted: "
       "The certificate has expired)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RequestDoneText(c.end, requesting).toStdString(), c.shown) << c.what;
}

// A close short of the declared length or of the last chunk says how far
// the page got, its numbers grouped by thousands.
TEST(RequestDoneText, APageCutShortByTheCloseSaysHowFarItGot) {
  struct Case {
    const char* what;
    BodyCutShort cut;
    const char* shown;
  };
  const Case cases[] = {
      {"one byte short", {9, 10}, "Error code: 10053 (the connection closed after 9 of 10 bytes)"},
      {"half of a long page",
       {51200, 102400},
       "Error code: 10053 (the connection closed after 51,200 of 102,400 bytes)"},
      {"nothing of a one-byte page",
       {0, 1},
       "Error code: 10053 (the connection closed after 0 of 1 byte)"},
      {"a length beyond what the reader counts",
       {3, kReplyNumberCap},
       "Error code: 10053 (the connection closed after 3 of 1,152,921,504,606,846,976 or more "
       "bytes)"},
      {"every chunk but the last",
       {5, std::nullopt},
       "Error code: 10053 (the connection closed before the last chunk, after 5 bytes)"},
      {"inside a long chunk",
       {1234567, std::nullopt},
       "Error code: 10053 (the connection closed before the last chunk, after 1,234,567 bytes)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RequestDoneText(Ended(10053, 200, "OK", false, c.cut), {}).toStdString(), c.shown)
        << c.what;
  }
}

PageRead Faulty(std::size_t line, DocumentFault fault, std::string detail = {}) {
  PageRead read = StoppedAt({}, ReadStop::kDocumentFault, line, std::move(detail));
  read.fault = fault;
  return read;
}

PageRead NotUtf8(std::size_t line, unsigned char byte) {
  PageRead read = Faulty(line, DocumentFault::kNotUtf8);
  read.byte = byte;
  return read;
}

struct StopCase {
  const char* what;
  PageRead read;
  std::string text;
};

TEST(ReadStopText, SaysHowEachReadEnded) {
  const std::vector<ListedPool> twoPools = {{"1", "Default"}, {"2", "Events"}};
  const std::vector<StopCase> cases = {
      {"read to the end", {{{"Aldric", "1"}}, ReadStop::kNone, 0, "", {}}, ""},
      {"a member link among the last seven lines: the line looked for, counted from 0",
       {{}, ReadStop::kPointsLineMissing, 9, "", {}},
       "Page read stopped at line 9: List index out of bounds (15)"},
      {"... on the first line",
       {{}, ReadStop::kPointsLineMissing, 1, "", {}},
       "Page read stopped at line 1: List index out of bounds (7)"},
      {"points that are no number",
       {{}, ReadStop::kPointsNotANumber, 17, "12,34,50", {}},
       "Page read stopped at line 17: '12,34,50' is not a valid floating point value"},
      {"an export that is not well formed: the XML reader's own words",
       Faulty(7, DocumentFault::kXml, "Opening and ending tag mismatch."),
       "Page read stopped at line 7: Opening and ending tag mismatch."},
      {"a byte that is no UTF-8", NotUtf8(4, 0xEB),
       "Page read stopped at line 4: byte EB hex is not UTF-8"},
      {"... named by two hexadecimal digits", NotUtf8(2, 0x8F),
       "Page read stopped at line 2: byte 8F hex is not UTF-8"},
      {"an encoding that is not read", Faulty(1, DocumentFault::kUnsupportedEncoding, "UTF-16"),
       "Page read stopped at line 1: encoding UTF-16 is not supported"},
      {"too many entity references", Faulty(3, DocumentFault::kTooManyEntityReferences),
       "Page read stopped at line 3: more than 4096 entity references"},
      {"too deep", Faulty(5, DocumentFault::kTooDeep),
       "Page read stopped at line 5: elements nested more than 256 deep"},
      {"another first element", Faulty(2, DocumentFault::kRootNotResponse),
       "Page read stopped at line 2: the first element is not response"},
      {"the site's answer",
       {{}, ReadStop::kSiteAnswer, 0, "access denied", {}},
       "The site answered: access denied"},
      {"a pool the export lacks",
       {{}, ReadStop::kNoPool, 0, "3", twoPools},
       "No pool 3 in this export (pools: 1 Default, 2 Events)"},
      {"... in an export without pools",
       {{}, ReadStop::kNoPool, 0, "\"x\"", {}},
       "No pool \"x\" in this export (pools: none)"},
  };
  for (const StopCase& c : cases) EXPECT_EQ(ReadStopText(c.read), c.text) << c.what;
}

// Once a body is read: the stop where there is one, else what the reply's
// status says of a page without members, else "file downloaded".
TEST(StatusAfterReading, TheStopThenTheSiteThenTheDownload) {
  const PageRead stopped = StoppedAt({}, ReadStop::kSiteAnswer, 0, "access denied");
  PageRead members;
  members.rows = {{"Aldric", "1"}};
  const PageRead none{};
  EXPECT_EQ(StatusAfterReading(stopped, 200, "OK"),
            QStringLiteral("The site answered: access denied"));
  EXPECT_EQ(StatusAfterReading(members, 404, "Not Found"), QStringLiteral("file downloaded"));
  EXPECT_EQ(StatusAfterReading(none, 404, "Not Found"),
            QStringLiteral("file downloaded (no members on this page; the site answered 404 Not "
                           "Found)"));
}

// A failed write in each file's words, the path as the save gave it, then the
// system's reason where it gave one. The path's bytes stay as they are in the
// message and are decoded, as every message is, to be shown.
TEST(SaveFailureText, EachFileAndStageInItsOwnWords) {
  struct Case {
    const char* what;
    SaveFailure failure;
    std::string message;
    QString shown;
  };
  const std::string notUtf8Path = "C:\\Jos\xE9\\config.ini";
  const std::vector<Case> cases = {
      {"the add-on's file that cannot be created",
       {SavedFile::kAddOnData,
        SaveStage::kCreate,
        "missing/Quorvane.lua",
        {FileFault::kFolderMissing, 2}},
       "Cannot create file missing/Quorvane.lua",
       QStringLiteral("Cannot create file missing/Quorvane.lua (the folder does not exist)")},
      {"... that fails once written to",
       {SavedFile::kAddOnData, SaveStage::kWrite, "Quorvane.lua", {FileFault::kDiskFull, 28}},
       "Cannot write file Quorvane.lua",
       QStringLiteral("Cannot write file Quorvane.lua (the disk is full)")},
      {"... refused with no reason of the system's",
       {SavedFile::kAddOnData, SaveStage::kCreate, "Quorvane.lua", {}},
       "Cannot create file Quorvane.lua",
       QStringLiteral("Cannot create file Quorvane.lua")},
      {"config.ini that cannot be read before a rewrite",
       {SavedFile::kSettings, SaveStage::kCreate, notUtf8Path, {}},
       "Unable to write to " + notUtf8Path,
       QStringLiteral("Unable to write to C:\\Jos\u00e9\\config.ini")},
      {"... that fails once written to, for a cause without words of its own",
       {SavedFile::kSettings, SaveStage::kWrite, "/home/jo/config.ini", {FileFault::kOther, 1392}},
       "Unable to write to /home/jo/config.ini",
       QStringLiteral("Unable to write to /home/jo/config.ini (system error 1392)")},
      {"the log",
       {SavedFile::kRefreshLog, SaveStage::kWrite, "updater.log", {FileFault::kAccessDenied, 13}},
       "Cannot write the log updater.log",
       QStringLiteral("Cannot write the log updater.log (access is denied)")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaveFailureMessage(c.failure), c.message) << c.what;
    EXPECT_EQ(SaveFailureText(c.failure), c.shown) << c.what;
  }
}

// What the message box and the command line show: a failed save in the
// catalogue's words, any other error in its own.
TEST(FailureText, AFailedSaveInTheCataloguesWordsAnyOtherInItsOwn) {
  const EFileSaveError save({SavedFile::kAddOnData,
                             SaveStage::kCreate,
                             "C:\\ro\\Quorvane.lua",
                             {FileFault::kAccessDenied, 5}});
  EXPECT_EQ(FailureText(save),
            QStringLiteral("Cannot create file C:\\ro\\Quorvane.lua (access is denied)"));
  EXPECT_EQ(FailureText(std::runtime_error("Jos\xC3\xA9 failed")),
            QStringLiteral("Jos\u00e9 failed"));
}

// The log's path in native separators, as every message shows a path.
TEST(LogWriteFailureText, ThePathInNativeSeparators) {
  EXPECT_EQ(LogWriteFailureText(QStringLiteral("logs/updater.log"), {FileFault::kDiskFull, 28}),
            QStringLiteral("Cannot write the log ") +
                QDir::toNativeSeparators(QStringLiteral("logs/updater.log")) +
                QStringLiteral(" (the disk is full)"));
}

}  // namespace
}  // namespace updater
