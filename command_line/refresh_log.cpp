/*
 * Builds one timestamped line from a refresh's results and appends it to a file. LogLine escapes
 * the characters that could split an entry in two, and AppendLogLine adds the one real line end.
 * An empty return means the line was written.
 */
#include "command_line/refresh_log.h"

#include <optional>
#include <string>

#include "files/file_append.h"
#include "refresh/status_texts.h"
#include "text/ascii_text.h"

namespace updater {
namespace {

// The escaped form of a character that would break the line.
std::optional<QString> Escaped(QChar c) {
  const char16_t code = c.unicode();
  // These codes are at most 0x9F, so the cast to a byte loses nothing.
  if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
    return QStringLiteral("\\x") +
           QString::fromStdString(ascii::HexByte(static_cast<unsigned char>(code)));
  if (code == 0x2028 || code == 0x2029) return QStringLiteral("\\u") + QString::number(code, 16);
  return std::nullopt;
}

}  // namespace

QString LogLine(const QDateTime& when, const QStringList& resultLines) {
  QString line = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ');
  for (const QChar c : resultLines.join(QStringLiteral("; "))) {
    if (const std::optional<QString> escaped = Escaped(c)) {
      line += *escaped;
    } else {
      line += c;
    }
  }
  return line;
}

QString AppendLogLine(const QString& path, const QString& line) {
  // Held in a variable because the view passed to AppendToFile points into it.
  const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
  const std::optional<FileFailure> failure = AppendToFile(
      path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!failure) return {};
  return LogWriteFailureText(path, *failure);
}

}  // namespace updater
