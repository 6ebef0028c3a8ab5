/*
 * Takes the arguments from argv as bytes and prints UTF-8 to the plain C streams, which need no
 * console attached first.
 */
#include "command_line/console.h"

#include "files/path_bytes.h"

namespace updater {

void ReachStartingConsole() {}

QStringList ProgramArguments(int argc, char** argv) {
  QStringList arguments;
  for (int at = 1; at < argc; ++at) arguments << PathFromBytes(argv[at]);
  return arguments;
}

void PrintLine(std::FILE* stream, const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stream);
  std::fflush(stream);
}

}  // namespace updater
