// Replies that break the rules or never end. Each download must end with the
// request done and the client ready, the window must stay usable for the next
// "Parse", and an endless body must stop at the body cap without the process
// growing beyond it.

#ifdef _WIN32
#include <windows.h>

#include <psapi.h>
#endif

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <memory>
#include <optional>

#include "app/member_list_model.h"
#include "app/status_bar.h"
#include "app/status_texts.h"
#include "app/updater.h"
#include "download/socket_errors.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/parse_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/scripted_server.h"

namespace updater {
namespace {

using test::Endless;
using test::Exchange;
using test::Filled;
using test::Find;
using test::ScriptedServer;

constexpr qsizetype kBodyCap = qsizetype{256} * 1024 * 1024;
#if defined(__SANITIZE_ADDRESS__) || defined(_WIN32)
// AddressSanitizer and Windows' heap grow a buffer by copying it rather than
// remapping it, so the page buffer briefly exists twice.
constexpr std::int64_t kResidentBoundKiB = 1024 * 1024;
#else
constexpr std::int64_t kResidentBoundKiB = 600 * 1024;
#endif
constexpr int kWaitMs = 120 * 1000;  // a bound for slow (sanitizer) builds, not a speed test

QByteArray MemberPage(const QByteArray& name) {
  return "<a href=\"viewmember.php?name=" + name +
         "\">\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"
         "<td class=\"positive\">10</td>\r\n";
}

#ifdef _WIN32
// The peak working set of this process so far, Windows' resident size.
std::optional<std::int64_t> PeakResidentKiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return std::nullopt;
  return static_cast<std::int64_t>(counters.PeakWorkingSetSize / 1024);
}
#else
// The peak resident size of this process so far, from /proc/self/status.
std::optional<std::int64_t> PeakResidentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  }
  return std::nullopt;
}
#endif

// Which error ended the request; the texts themselves are the status text suite's.
QString ErrorText(std::uint16_t code) { return ErrorCodeText(code, {}); }

// A page of filler bytes, which holds no member link.
const QString kNoMemberLinks = QStringLiteral("file downloaded (no member links on this page)");

class DownloadFaultsTest : public test::InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    window_ = std::make_unique<TFormUpdate>();
    window_->show();
    // A server that stops sending ends the request soon instead of in 30 s.
    test::ClientOf(*window_).SetLimits({.lowSpeed = {.time = std::chrono::milliseconds(3000)}});
  }
  void TearDown() override {
    window_.reset();
    InTemporaryFolder::TearDown();
  }

  void Parse(const ScriptedServer& server) {
    Find<QLineEdit>(*window_, "Edit1")
        ->setText(QString::fromLatin1(server.Url("/dkp/listmembers.php")));
    QTest::mouseClick(Find<QPushButton>(*window_, "BitBtn1"), Qt::LeftButton);
  }
  // True once the request has ended, within the wait bound.
  bool RequestDone() {
    return QTest::qWaitFor([this] { return test::ClientOf(*window_).Ready(); }, kWaitMs);
  }
  QString Status() { return Find<TStatusBar>(*window_, "StatusBar1")->SimpleText(); }
  const QByteArray& PageBuffer() { return test::RefreshOf(*window_).Page(); }
  const std::vector<MemberRow>& Rows() { return window_->Members().Rows(); }

  // A good page after a fault: the download and the list work as before.
  void ExpectNextParseWorks() {
    ScriptedServer good({{"HTTP/1.0 200 OK\r\n\r\n" + MemberPage("Follower")}});
    Parse(good);
    ASSERT_TRUE(RequestDone());
    EXPECT_EQ(Status(), QStringLiteral("file downloaded"));
    EXPECT_EQ(Rows(), (std::vector<MemberRow>{{"Follower", "10"}}));
    // The buffer keeps no more room than this small page needs.
    EXPECT_EQ(PageBuffer().capacity(), PageBuffer().size());
  }

  // The request ends with 10055 and the buffer holds exactly the cap, without
  // the process growing beyond it; the next "Parse" works.
  void ExpectStoppedAtTheCap() {
    ASSERT_TRUE(RequestDone());
    EXPECT_EQ(Status(), ErrorText(wsa::kNoBuffers));
    EXPECT_EQ(PageBuffer().size(), kBodyCap);
    const std::optional<std::int64_t> peak = PeakResidentKiB();
    ASSERT_TRUE(peak.has_value());
    EXPECT_LT(*peak, kResidentBoundKiB);
    ExpectNextParseWorks();
  }

  std::unique_ptr<TFormUpdate> window_;
};

TEST_F(DownloadFaultsTest, AnEndlessBodyStopsAtTheCapAndMemoryStaysBounded) {
  ScriptedServer endless({Endless("HTTP/1.0 200 OK\r\n\r\n")});
  Parse(endless);
  ExpectStoppedAtTheCap();
}

// Every connection relocates with a 200 MiB body: the second body stops
// where the two reach the cap, and the chain ends there.
TEST_F(DownloadFaultsTest, TheCapCoversEveryBodyOfOneRequest) {
  constexpr std::uint64_t kBodyBytes = 200 * 1024 * 1024;
  ScriptedServer relocating({Filled("HTTP/1.0 302 Found\r\nLocation: /again\r\nContent-Length: " +
                                        QByteArray::number(kBodyBytes) + "\r\n\r\n",
                                    kBodyBytes)});
  Parse(relocating);
  ExpectStoppedAtTheCap();
}

// 100,000 one-byte chunks: the status line follows the batches the socket
// delivers, not the chunks.
TEST_F(DownloadFaultsTest, TinyChunksSetTheStatusLineOncePerBatch) {
  const QByteArray chunks = QByteArray("1\r\nx\r\n").repeated(100'000);
  ScriptedServer server(
      {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n"}});
  int statusSets = 0;
  QObject::connect(Find<TStatusBar>(*window_, "StatusBar1"), &TStatusBar::SimpleTextSet,
                   [&] { ++statusSets; });
  Parse(server);
  ASSERT_TRUE(RequestDone());
  EXPECT_EQ(Status(), kNoMemberLinks);
  EXPECT_EQ(PageBuffer(), QByteArray(100'000, 'x'));
  EXPECT_LT(statusSets, 1000);
}

// A blank or tab pasted before or after the address is not sent; the site
// gets the address as it was meant.
TEST_F(DownloadFaultsTest, BlanksAroundTheAddressAreDropped) {
  ScriptedServer server({{"HTTP/1.0 200 OK\r\n\r\n" + MemberPage("Aldric")}});
  Find<QLineEdit>(*window_, "Edit1")
      ->setText(QStringLiteral(" \t") + QString::fromLatin1(server.Url("/dkp/list members.php")) +
                QStringLiteral(" \t "));
  QTest::mouseClick(Find<QPushButton>(*window_, "BitBtn1"), Qt::LeftButton);
  ASSERT_TRUE(RequestDone());
  ASSERT_EQ(server.Requests().size(), 1);
  EXPECT_TRUE(server.Requests().first().startsWith("GET /dkp/list%20members.php HTTP/1.0\r\n"))
      << server.Requests().first().constData();
  EXPECT_EQ(Status(), QStringLiteral("file downloaded"));
  EXPECT_EQ(Rows(), (std::vector<MemberRow>{{"Aldric", "10"}}));
}

struct BrokenReplyCase {
  const char* label;
  Exchange reply;
  QString status;       // the status line once the request is done
  qsizetype bodyBytes;  // what the page buffer holds then
};

const QByteArray kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

class BrokenReplyTest : public DownloadFaultsTest,
                        public ::testing::WithParamInterface<BrokenReplyCase> {};

TEST_P(BrokenReplyTest, EndsTheRequestAndTheNextParseWorks) {
  const BrokenReplyCase& broken = GetParam();
  ScriptedServer server({broken.reply});
  Parse(server);
  ASSERT_TRUE(RequestDone()) << broken.label;
  EXPECT_EQ(Status(), broken.status) << broken.label;
  EXPECT_EQ(PageBuffer().size(), broken.bodyBytes) << broken.label;
  ExpectNextParseWorks();
}

const QByteArray kPage = MemberPage("Aldric");

struct SiteAnswerCase {
  const char* label;
  std::vector<Exchange> script;
  QString status;  // once the request is done
};

class SiteAnswerTest : public DownloadFaultsTest,
                       public ::testing::WithParamInterface<SiteAnswerCase> {};

// A request that gives no members says what the site answered last.
TEST_P(SiteAnswerTest, TheStatusLineSaysWhatTheSiteAnswered) {
  ScriptedServer server(GetParam().script);
  Parse(server);
  ASSERT_TRUE(RequestDone());
  QTest::qWait(50);  // nothing later changes the text
  EXPECT_EQ(Status(), GetParam().status);
  EXPECT_TRUE(Rows().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SiteAnswerTest,
    ::testing::Values(
        SiteAnswerCase{"ChallengeWithoutAPasswordInTheAddress",
                       {{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"dkp\"\r\n"
                         "Content-Length: 0\r\n\r\n"}},
                       QStringLiteral("Requesting URL to webserver (the site answered 401 "
                                      "Unauthorized: put the user name and password into the "
                                      "address)")},
        SiteAnswerCase{
            "ErrorPageAfterARelocation",
            {{"HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 5\r\n\r\nmoved"},
             {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here!"}},
            QStringLiteral("file downloaded (no members on this page; the site "
                           "answered 404 Not Found)")},
        SiteAnswerCase{"PageWithoutMemberLinks",
                       {{"HTTP/1.0 200 OK\r\n\r\n<html>Please log in</html>"}},
                       QStringLiteral("file downloaded (no member links on this page)")},
        SiteAnswerCase{"CloseWithoutAReply",
                       {{""}},
                       QStringLiteral("Requesting URL to webserver (the site sent no reply)")}),
    test::CaseLabel());

INSTANTIATE_TEST_SUITE_P(
    Replies, BrokenReplyTest,
    ::testing::Values(
        BrokenReplyCase{"OneLineOf100MB", Filled("HTTP/1.0 200 OK\r\n\r\n", 100'000'000),
                        kNoMemberLinks, 100'000'000},
        BrokenReplyCase{"HeaderLineOf1MiB",
                        Filled("HTTP/1.0 200 OK\r\nX-Filler: ", 1024 * 1024, "\r\n\r\n" + kPage),
                        ErrorText(wsa::kNoBuffers), 0},
        // A close inside a chunk is a page cut short: no members are read from it.
        BrokenReplyCase{"ChunkBeyondTheStream", Exchange{kChunkedHead + "7fffffff\r\n" + kPage},
                        QStringLiteral("Error code: 10053 (the connection closed before the last "
                                       "chunk, after %1 bytes)")
                            .arg(kPage.size()),
                        kPage.size()},
        BrokenReplyCase{"NegativeChunkSize",
                        Exchange{kChunkedHead + "-10\r\n" + kPage + "\r\n0\r\n\r\n"},
                        ErrorText(wsa::kProtocolType), 0},
        BrokenReplyCase{"ChunkSizeNotHex",
                        Exchange{kChunkedHead + "zz\r\n" + kPage + "\r\n0\r\n\r\n"},
                        ErrorText(wsa::kProtocolType), 0},
        BrokenReplyCase{
            "HeaderOf101Lines",
            Exchange{"HTTP/1.0 200 OK\r\n" + QByteArray("X: y\r\n").repeated(101) + "\r\n" + kPage},
            ErrorText(wsa::kNoBuffers), 0},
        BrokenReplyCase{"ElevenContinueReplies",
                        Exchange{QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(11) +
                                 "HTTP/1.0 200 OK\r\n\r\n" + kPage},
                        ErrorText(wsa::kNoBuffers), 0},
        // Any 1xx but 101 is an interim reply; all of them count against one limit.
        BrokenReplyCase{"TenInterimRepliesOfMixedKinds",
                        Exchange{QByteArray("HTTP/1.1 100 Continue\r\n\r\n"
                                            "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n")
                                     .repeated(5) +
                                 "HTTP/1.0 200 OK\r\n\r\n" + kPage},
                        QStringLiteral("file downloaded"), kPage.size()},
        BrokenReplyCase{"ElevenInterimRepliesOfMixedKinds",
                        Exchange{QByteArray("HTTP/1.1 103 Early Hints\r\n\r\n").repeated(6) +
                                 QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(5) +
                                 "HTTP/1.0 200 OK\r\n\r\n" + kPage},
                        ErrorText(wsa::kNoBuffers), 0},
        BrokenReplyCase{"DifferingContentLengths",
                        Exchange{"HTTP/1.0 200 OK\r\nContent-Length: 10\r\nContent-Length: " +
                                 QByteArray::number(kPage.size()) + "\r\n\r\n" + kPage},
                        QStringLiteral("Error code: 10041 (the server's reply is not HTTP or "
                                       "breaks its rules: it gives two different lengths)"),
                        0},
        BrokenReplyCase{
            "LocationHostWithNul",
            Exchange{QByteArray(
                "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1\0.evil.example/\r\n\r\n", 65)},
            ErrorText(wsa::kProtocolType), 0},
        // A length beyond any limit is kept as 2^60, short of which the close comes.
        BrokenReplyCase{
            "ContentLengthOf2To64",
            Exchange{"HTTP/1.0 200 OK\r\nContent-Length: 18446744073709551616\r\n\r\n" + kPage},
            QStringLiteral("Error code: 10053 (the connection closed after %1 of "
                           "1,152,921,504,606,846,976 or more bytes)")
                .arg(kPage.size()),
            kPage.size()}),
    test::CaseLabel());

}  // namespace
}  // namespace updater
