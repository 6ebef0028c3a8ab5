#include <io.h>
#include <windows.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <string>

#include "command_line/console.h"

namespace updater {
namespace {

// A stream that the starter handed over, redirected to a file or a pipe.
bool HandedOver(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// What may be a console behind `stream`: a character device, which the
// console is, and which a file or a pipe is not. GetConsoleMode would need
// read access, which a stream opened on CONOUT$ for writing lacks; the write
// itself tells a console from another device (NUL).
HANDLE ConsoleOf(std::FILE* stream) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_CHAR) return nullptr;
  return handle;
}

bool WriteToConsole(HANDLE console, const std::wstring& text) {
  for (std::size_t at = 0; at < text.size();) {
    DWORD written = 0;
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 8192));
    if (!WriteConsoleW(console, text.data() + at, piece, &written, nullptr) || written == 0)
      return false;
    at += written;
  }
  return true;
}

}  // namespace

QStringList ProgramArguments(int, char**) { return QCoreApplication::arguments().mid(1); }

// A console written as bytes shows what its code page has, and "?" for the
// rest; a console written in UTF-16 shows every letter.
void PrintLine(std::FILE* stream, const QString& text) {
  const QString line = text + QLatin1Char('\n');
  std::fflush(stream);
  if (const HANDLE console = ConsoleOf(stream);
      console && WriteToConsole(console, line.toStdWString()))
    return;
  std::fputs(line.toUtf8().constData(), stream);
  std::fflush(stream);
}

void ReachStartingConsole() {
  const bool outputHandedOver = HandedOver(STD_OUTPUT_HANDLE);
  const bool errorsHandedOver = HandedOver(STD_ERROR_HANDLE);
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  // A stream that cannot be opened stays without a place to go, as before.
  if (!outputHandedOver) static_cast<void>(std::freopen("CONOUT$", "w", stdout));
  if (!errorsHandedOver) static_cast<void>(std::freopen("CONOUT$", "w", stderr));
}

}  // namespace updater
