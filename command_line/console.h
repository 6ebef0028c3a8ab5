#pragma once
// The command line's arguments and output, as the platform has them.

#include <QString>
#include <QStringList>
#include <cstdio>

namespace updater {

// A program built for the window has no console of its own: on Windows its
// output then goes to the console it was started from, where a stream was not
// redirected. Elsewhere the streams are already there.
void ReachStartingConsole();

// The arguments after the program's name as it was given them: on POSIX each
// one's own bytes (files/path_bytes.h), whatever the locale's encoding, so a
// file name reaches the file system as it was typed; on Windows the command
// line's own UTF-16. Called once the core application exists.
QStringList ProgramArguments(int argc, char** argv);

// Writes `text` and a line end to `stream` and flushes it. A Windows console
// is written in UTF-16, so that every letter shows; elsewhere, and where the
// stream is redirected, the text goes as UTF-8.
void PrintLine(std::FILE* stream, const QString& text);

}  // namespace updater
