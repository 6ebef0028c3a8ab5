// The WinSock numbers that socket failures end a request with, from what Qt
// reports for them on Linux and on Windows: its error kind and, where it folds
// several system errors into one kind, its error text.

#include <gtest/gtest.h>

#include <QAbstractSocket>
#include <QString>

#include "download/socket_errors.h"

namespace updater {
namespace {

// Feeds pairs of Qt error kind and error text through WsaErrorFor and compares the result with a
// fixed WinSock number. The rows share one loop, so covering another failure takes only another
// row. The expected numbers are plain literals rather than system constants, so the same table
// holds on each platform.
struct SocketFailureCase {
  const char* what;  // the system's error on Linux / on Windows
  QAbstractSocket::SocketError error;
  // Decides the number only within NetworkError: there "Host unreachable" gives 10065 and "The
  // address is not available" gives 10049, while a text that names no such cause, "Unable to read
  // from socket", gives 10051. For ConnectionRefusedError the last row passes "Host unreachable"
  // and still expects 10061.
  const char* text;
  std::uint16_t number;
};

TEST(SocketErrorsTest, EachFailureGivesWinSocksNumberOnEveryPlatform) {
  using E = QAbstractSocket::SocketError;
  const SocketFailureCase cases[] = {
      {"ECONNREFUSED / WSAECONNREFUSED", E::ConnectionRefusedError, "Connection refused", 10061},
      {"the client's connect time-out", E::SocketTimeoutError, "Connection timed out", 10060},
      {"ETIMEDOUT / WSAETIMEDOUT on connect", E::NetworkError, "Connection timed out", 10060},
      {"EHOSTUNREACH / WSAEHOSTUNREACH", E::NetworkError, "Host unreachable", 10065},
      {"ENETUNREACH / WSAENETUNREACH", E::NetworkError, "Network unreachable", 10051},
      {"WSAEADDRINUSE on connect", E::NetworkError, "The bound address is already in use", 10048},
      {"WSAEADDRNOTAVAIL on connect", E::NetworkError, "The address is not available", 10049},
      {"a read or write failure", E::NetworkError, "Unable to read from socket", 10051},
      {"EACCES / WSAEACCES", E::SocketAccessError, "Permission denied", 10013},
      {"a TLS handshake or certificate failure", E::SslHandshakeFailedError,
       "The root CA certificate is not trusted for this purpose", 10013},
      {"EMFILE, ENOBUFS / WSAEMFILE, WSAENOBUFS", E::SocketResourceError, "Insufficient resources",
       10055},
      {"the peer's close or reset, told apart later", E::RemoteHostClosedError,
       "The remote host closed the connection", 10054},
      {"a name without an address", E::HostNotFoundError, "Host not found", 11001},
      {"EINVAL / WSAEINVAL, an address that fits no socket", E::UnsupportedSocketOperationError,
       "Protocol type not supported", 10045},
      {"an attempt still running", E::UnfinishedSocketOperationError,
       "Another socket is already open", 10036},
      {"EAGAIN / WSAEWOULDBLOCK", E::TemporaryError, "Temporary error", 10035},
      {"anything else", E::UnknownSocketError, "Unknown error", 10107},
      {"a text on a kind that needs none", E::ConnectionRefusedError, "Host unreachable", 10061},
  };
  // EXPECT lets the remaining rows run after a mismatch. The row's description is printed because
  // the number alone is ambiguous: 10013, 10051, 10060 and 10061 each stand in two rows.
  for (const SocketFailureCase& c : cases)
    EXPECT_EQ(WsaErrorFor(c.error, QString::fromLatin1(c.text)), c.number) << c.what;
}

}  // namespace
}  // namespace updater
