#pragma once
// A page's replies that the server's close cuts short, one byte before the
// declared length and without the last chunk, with the status text each
// request then ends with.

#include <QByteArray>
#include <QString>
#include <vector>

namespace updater::test {

struct CutPage {
  const char* label;
  QByteArray reply;
  QString status;  // also what `--export` prints
};

inline std::vector<CutPage> CutPages(const QByteArray& page) {
  const QString size = QString::number(page.size());
  return {
      {"one byte short of its length",
       "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(page.size() + 1) + "\r\n\r\n" +
           page,
       QStringLiteral("Error code: 10053 (the connection closed after %1 of %2 bytes)")
           .arg(size, QString::number(page.size() + 1))},
      {"without its last chunk",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
           QByteArray::number(page.size(), 16) + "\r\n" + page + "\r\n",
       QStringLiteral("Error code: 10053 (the connection closed before the last chunk, after %1 "
                      "bytes)")
           .arg(size)},
  };
}

}  // namespace updater::test
