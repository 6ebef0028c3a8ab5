// The client against a real web server: Debian's nginx, started on a free
// loopback port with its own prefix and configuration for each test. A
// Windows build under Wine cannot start the Linux nginx: there the runner
// (scripts/windows) starts one with the same server block, and the test
// writes the page into its document folder.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "client_recorder.h"
#include "download/http_cli.h"

namespace updater {
namespace {

using test::ClientRecorder;
using Events = std::vector<std::string>;

#ifndef _WIN32
quint16 FreeLoopbackPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

QByteArray Configuration(const QString& prefix, quint16 port) {
  const QByteArray p = QFile::encodeName(prefix);
  // As root nginx would hand its work to "nobody"; keep it as the caller.
  const QByteArray user = ::geteuid() == 0 ? "user root;\n" : "";
  return user + "daemon off;\nmaster_process off;\npid " + p + "/nginx.pid;\nerror_log " + p +
         "/error.log;\n"
         "events { worker_connections 64; }\n"
         "http {\n"
         "  access_log " +
         p +
         "/access.log;\n"
         "  client_body_temp_path " +
         p +
         "/client_body;\n"
         "  proxy_temp_path " +
         p +
         "/proxy;\n"
         "  fastcgi_temp_path " +
         p +
         "/fastcgi;\n"
         "  uwsgi_temp_path " +
         p +
         "/uwsgi;\n"
         "  scgi_temp_path " +
         p +
         "/scgi;\n"
         "  default_type application/octet-stream;\n"
         "  server {\n"
         "    listen 127.0.0.1:" +
         QByteArray::number(port) +
         ";\n"
         "    root " +
         p +
         "/html;\n"
         "    location = /moved { return 302 /standings.html; }\n"
         "  }\n"
         "}\n";
}
#endif

// A page with every byte value in it, large enough to arrive in many pieces.
QByteArray StandingsPage() {
  QByteArray page = "<html><body><table>\n";
  for (int i = 0; i < 40000; ++i) page += static_cast<char>((i * 31) & 0xff);
  return page + "\n</table></body></html>\n";
}

class NginxTest : public ::testing::Test {
 protected:
#ifdef _WIN32
  // The runner's nginx: its port and document folder come from the environment.
  void SetUp() override {
    const QByteArray port = qgetenv("UPDATER_TEST_NGINX_PORT");
    documents_ = qEnvironmentVariable("UPDATER_TEST_NGINX_ROOT");
    ASSERT_FALSE(port.isEmpty() || documents_.isEmpty())
        << "no nginx: UPDATER_TEST_NGINX_PORT and UPDATER_TEST_NGINX_ROOT are not set "
           "(scripts/windows sets them)";
    port_ = port.toUShort();
    ASSERT_NE(port_, 0);
    WriteFile(documents_ + "/standings.html", page_);
  }

  void TearDown() override {}

  std::string ErrorLog() const { return {}; }
#else
  void SetUp() override {
    const QString nginx = QStandardPaths::findExecutable("nginx", {"/usr/sbin", "/usr/local/sbin"});
    ASSERT_FALSE(nginx.isEmpty()) << "nginx is not installed";
    ASSERT_TRUE(prefix_.isValid());
    ASSERT_TRUE(QDir(prefix_.path()).mkpath("html"));
    WriteFile(prefix_.filePath("html/standings.html"), page_);
    port_ = FreeLoopbackPort();
    ASSERT_NE(port_, 0);
    WriteFile(prefix_.filePath("nginx.conf"), Configuration(prefix_.path(), port_));

    nginx_.setProcessChannelMode(QProcess::MergedChannels);
    nginx_.start(nginx, {"-p", prefix_.path(), "-c", prefix_.filePath("nginx.conf"), "-e",
                         prefix_.filePath("error.log")});
    ASSERT_TRUE(nginx_.waitForStarted()) << nginx_.errorString().toStdString();
    // nginx writes its pid file once it listens.
    const bool up = QTest::qWaitFor(
        [this] {
          return QFile::exists(prefix_.filePath("nginx.pid")) ||
                 nginx_.state() == QProcess::NotRunning;
        },
        20000);
    ASSERT_TRUE(up && nginx_.state() == QProcess::Running)
        << "nginx did not start: " << nginx_.readAll().toStdString() << ErrorLog();
  }

  void TearDown() override {
    if (nginx_.state() == QProcess::NotRunning) return;
    nginx_.terminate();
    if (!nginx_.waitForFinished(10000)) nginx_.kill();
    nginx_.waitForFinished();
  }

  std::string ErrorLog() const {
    QFile log(prefix_.filePath("error.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
  }
#endif

  void Get(const QByteArray& path, const QByteArray& scheme = "http") {
    client_.URL = scheme + "://127.0.0.1:" + QByteArray::number(port_) + path;
    client_.GetASync();
    ASSERT_TRUE(recorder_.WaitForDone()) << ErrorLog();
  }

  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  // The body of every document, in order.
  std::vector<std::string> Documents() const {
    std::vector<std::string> documents;
    for (const std::string& event : recorder_.events) {
      if (event.rfind("data:", 0) == 0) documents.push_back(event.substr(5));
    }
    return documents;
  }

  const QByteArray page_ = StandingsPage();
#ifdef _WIN32
  QString documents_;
#else
  QTemporaryDir prefix_;
  QProcess nginx_;
#endif
  quint16 port_ = 0;
  THttpCli client_;
  ClientRecorder recorder_{client_};
};

TEST_F(NginxTest, DeliversThePageByteForByte) {
  Get("/standings.html");
  EXPECT_EQ(recorder_.events,
            (Events{"connected", "begin", "data:" + page_.toStdString(), "end", "done:0"}));
}

TEST_F(NginxTest, FollowsARelocationAndKeepsItsBody) {
  Get("/moved");
  const std::vector<std::string> documents = Documents();
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_NE(documents[0].find("302 Found"), std::string::npos);
  EXPECT_EQ(recorder_.events,
            (Events{"connected", "begin", "data:" + documents[0], "end", "connected", "begin",
                    "data:" + page_.toStdString(), "end", "done:0"}));
  EXPECT_EQ(recorder_.page, QByteArray::fromStdString(documents[0]) + page_);
}

TEST_F(NginxTest, DeliversAnErrorPageLikeAnyPage) {
  Get("/missing.html");
  const std::vector<std::string> documents = Documents();
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_NE(documents[0].find("404 Not Found"), std::string::npos);
  EXPECT_EQ(recorder_.events,
            (Events{"connected", "begin", "data:" + documents[0], "end", "done:0"}));
}

// The usual mistake of an https address for a site without TLS: nginx answers
// the handshake on its plain port with a 400 page, and the client says so.
TEST_F(NginxTest, AnHttpsAddressOfItsPlainPortIsToldApart) {
  Get("/standings.html", "https");
  EXPECT_EQ(recorder_.events, (Events{"socket-error", "done:10013"}));
  EXPECT_TRUE(client_.AnsweredWithoutTls()) << client_.LastErrorText().toStdString();
}

}  // namespace
}  // namespace updater
