#pragma once
// The program's second front end: `updater --export [FILE]` refreshes the
// add-on's file without a window, for a shortcut, a scheduled task or cron.
// It takes config.ini from the current folder as the window does, and goes
// through the same download, readers, export and save.

#include <QString>
#include <QStringList>

namespace updater {

struct CommandLine {
  enum class Action { Export, Help, Version, Usage };
  Action action = Action::Usage;
  QString file;  // the FILE of --export; empty for the remembered file
  bool allowEmpty = false;
  bool verbose = false;  // each changed member on a line of its own after the export
  QString log;           // the log that --log names, for the run's dated line; empty for none
  QString problem;       // what was not understood, for Action::Usage
};

// The arguments after the program's own name.
CommandLine ReadCommandLine(const QStringList& arguments);

// "usage: updater [--export [FILE] [--allow-empty]] [--help] [--version]"
QString UsageLine();

// Runs the command line and gives the exit code: 0 for a done export, --help
// and --version; 1 for an export that failed, with the reason on standard
// error and the file left as it was; 2 for arguments not understood; 3 when
// the line for --log's file could not be written (what the export did is
// printed).
int RunCommandLine(int argc, char** argv);

}  // namespace updater
