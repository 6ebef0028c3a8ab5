#pragma once
// A page's replies framed every way that decides whether the page came whole:
// a close before the declared length or the last chunk, a Content-Length that
// is no length, a Transfer-Encoding that overrides it or that cannot be read.
// Each of the forms that frame no page comes cut at a row boundary and, where
// it matters, whole: neither is read as a page. With each reply, the status
// text its request ends with, or none where the page is read whole.

#include <QByteArray>
#include <QString>
#include <vector>

namespace updater::test {

struct CutPage {
  const char* label;
  QByteArray reply;
  QString status;  // also what `--export` prints; empty where the page is read whole
};

// `page` is sent whole, or only its first `rowsEnd` bytes (a row boundary)
// before the close.
inline std::vector<CutPage> CutPages(const QByteArray& page, qsizetype rowsEnd) {
  const QByteArray rows = page.first(rowsEnd);
  const QByteArray n = QByteArray::number(page.size());
  const auto chunk = [](const QByteArray& data) {
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
  };
  const auto withLength = [](const QByteArray& length) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\n";
  };
  const QString rulesBroken =
      QStringLiteral("Error code: 10041 (the server's reply is not HTTP or breaks its rules: %1)");
  const QString notANumber =
      rulesBroken.arg(QStringLiteral("its length (Content-Length) is not a decimal number"));
  const QString twoLengths = rulesBroken.arg(QStringLiteral("it gives two different lengths"));
  const QString unreadable = rulesBroken.arg(QStringLiteral(
      "it sends the page in a transfer coding other than chunked, which was not asked for and "
      "cannot be read"));
  const QString closedAfter =
      QStringLiteral("Error code: 10053 (the connection closed after %1 of %2 bytes)");
  return {
      {"one byte short of its length", withLength(QByteArray::number(page.size() + 1)) + page,
       closedAfter.arg(QString::number(page.size()), QString::number(page.size() + 1))},
      {"without its last chunk",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(page),
       QStringLiteral("Error code: 10053 (the connection closed before the last chunk, after %1 "
                      "bytes)")
           .arg(QString::number(page.size()))},
      {"a length with a plus sign, cut", withLength("+" + n) + rows, notANumber},
      {"a length with a plus sign, whole", withLength("+" + n) + page, notANumber},
      {"a negative length, cut", withLength("-5") + rows, notANumber},
      {"two lengths in one field, cut", withLength("5000, 10000") + rows, twoLengths},
      {"an equal length twice in one field, cut", withLength(n + ", " + n) + rows,
       closedAfter.arg(QString::number(rowsEnd), QString::number(page.size()))},
      {"an equal length twice in one field, whole", withLength(n + ", " + n) + page, {}},
      {"gzip before chunked, cut",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + chunk(rows), unreadable},
      {"gzip before chunked, whole",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + chunk(page) + "0\r\n\r\n",
       unreadable},
      {"chunked over a shorter length, whole",
       "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(rowsEnd) +
           "\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(page) + "0\r\n\r\n",
       {}},
      {"framed by the close, whole", "HTTP/1.1 200 OK\r\n\r\n" + page, {}},
  };
}

}  // namespace updater::test
