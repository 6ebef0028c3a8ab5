#pragma once
// Whether a server whose TLS handshake failed before it sent a certificate
// answers in plain HTTP: the typical https address of a site that speaks only
// http. Qt's text for such a handshake differs by TLS backend ("wrong version
// number" from OpenSSL, a closed connection from Schannel), and the bytes the
// server answered with stay inside the backend; so a second, plain connection
// to the same address and port sends a few bytes and looks at the first bytes
// of the answer. The bytes begin as a TLS record, which a TLS server refuses
// with an alert or a close, never with HTTP; an HTTP server reads them as a
// broken request line and answers "HTTP/1.x 400". Nothing of the request (no
// path, no password) is sent.

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>

class QTcpSocket;

namespace updater {

class PlainHttpProbe {
 public:
  explicit PlainHttpProbe(QObject& context);
  PlainHttpProbe(const PlainHttpProbe&) = delete;
  PlainHttpProbe& operator=(const PlainHttpProbe&) = delete;
  ~PlainHttpProbe();

  // Connects to `address` and `port`, and calls `done` once with whether the
  // answer begins "HTTP/": false too when the connection fails, closes first,
  // or nothing comes within `patience`.
  void Start(const QHostAddress& address, quint16 port, std::chrono::milliseconds patience,
             std::function<void(bool answersHttp)> done);
  // Ends a probe under way without calling its `done`.
  void Stop();

 private:
  void OnReadyRead();
  void Finish(bool answersHttp);

  QObject& context_;
  QTimer patience_;
  QPointer<QTcpSocket> socket_;
  std::function<void(bool)> done_;
};

}  // namespace updater
