/*
 * Turns the arguments into one CommandLine and carries it out without a window, ending in an exit
 * code. RunCommandLine has ReadCommandLine sort the arguments, which needs no file or network, and
 * switches on the action it gives. Export then goes through settings, target, download, file
 * contents and save in that order, and the first failure ends it. One StandingsRefresh carries the
 * state between those steps, so its status text is read right after the step it tells of.
 */
#include "command_line/command_line.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "command_line/console.h"
#include "files/path_bytes.h"
#include "refresh/displayed_text.h"
#include "refresh/shown_line.h"
#include "refresh/standings_refresh.h"
#include "refresh/status_texts.h"
#include "settings/window_settings.h"

namespace updater {
namespace {

// HelpText promises these numbers, so a change here needs one there.
constexpr int kSucceeded = 0;
constexpr int kNotExported = 1;
constexpr int kNotUnderstood = 2;

const QString kExportOption = QStringLiteral("--export");
const QString kAllowEmptyOption = QStringLiteral("--allow-empty");
const QString kVerboseOption = QStringLiteral("--verbose");

QString HelpText() {
  return UsageLine() + QStringLiteral(
                           "\n"
                           "Without options the window opens.\n"
                           "  --export [FILE]  downloads the page at the address in config.ini "
                           "(in the\n"
                           "                   current folder) and writes the add-on's file to "
                           "FILE, or\n"
                           "                   to the file the window last exported to\n"
                           "  --allow-empty    lets a page without members replace a file that "
                           "lists members\n"
                           "  --verbose        lists each new, gone and changed member, with its "
                           "old and new\n"
                           "                   points\n"
                           "  --help           shows this text\n"
                           "  --version        shows the program's version\n"
                           "Exit codes: 0 exported, 1 not exported (the reason goes to standard "
                           "error),\n"
                           "2 options not understood.");
}

CommandLine Asking(CommandLine::Action action) {
  CommandLine command;
  command.action = action;
  return command;
}

CommandLine NotUnderstood(const QString& problem) {
  CommandLine command = Asking(CommandLine::Action::Usage);
  command.problem = problem;
  return command;
}

// The export's file named after --export, in the next argument or after "=".
// Gives false when --export was given before.
bool TakeExport(CommandLine& command, const QStringList& arguments, qsizetype& at) {
  if (command.action == CommandLine::Action::Export) return false;
  command.action = CommandLine::Action::Export;
  const QString& argument = arguments[at];
  // In "--export=out.lua" the option takes 8 characters, so the text from index 9 on, "out.lua",
  // is the file. Nothing after the "=" leaves the file empty, which Export reads as none named.
  if (argument.startsWith(kExportOption + QLatin1Char('='))) {
    command.file = argument.mid(kExportOption.size() + 1);
  } else if (at + 1 < arguments.size() && !arguments[at + 1].startsWith(QLatin1Char('-'))) {
    // Moving `at` keeps the caller's loop from meeting the file again as an unexpected argument. A
    // name that begins with "-" counts as an option here, so it has to be given after "=".
    command.file = arguments[++at];
  }
  return true;
}

// Runs "Parse" of `url` to its end, and gives how it ended.
RefreshOutcome Fetched(StandingsRefresh& refresh, const std::string& url) {
  QEventLoop loop;
  std::optional<RefreshOutcome> outcome;
  // Connected before Fetch, so that an end reached inside that call is caught too.
  QObject::connect(&refresh, &StandingsRefresh::Finished, &loop,
                   [&](const RefreshOutcome& finished) {
                     outcome = finished;
                     loop.quit();
                   });
  refresh.Fetch(url);
  // A quit before exec has no effect, so waiting after such an early end would never return.
  if (!outcome) loop.exec();
  return *outcome;
}

int Failed(const QString& reason) {
  PrintLine(stderr, reason);
  return kNotExported;
}

// The export of the window, with the file named on the command line or
// remembered from the window's last export. A read that stopped early fails
// here, as the file would lack the members after the stop.
int Export(const CommandLine& command) {
  const WindowSettings settings =
      LoadSettings(ConfigDirFrom(QDir::currentPath()) + QStringLiteral("config.ini"));
  const QString target = command.file.isEmpty() ? PathFromBytes(settings.exportFile) : command.file;
  // Checked before the download, so nothing is fetched without a place to write it.
  if (target.isEmpty()) return Failed(QLatin1String(kNoExportFileText));
  StandingsRefresh refresh;
  refresh.SetAllowFloats(settings.allowFloats);
  const RefreshOutcome fetched = Fetched(refresh, settings.url);
  if (!fetched.ok()) return Failed(fetched.status);
  const std::optional<AddOnFile> file = refresh.MakeAddOnFile(settings);
  if (!file) return Failed(refresh.Status());
  // Kept before Save, so that a refusal can still print how the read ended, whatever Save does to
  // the status. The callback gives --allow-empty as its answer.
  const QString readText = refresh.Status();
  // A failed save throws, and its message is printed.
  if (!refresh.Save(target, *file, [&] { return command.allowEmpty; }))
    return Failed(readText + QLatin1Char('\n') + EmptyPageKeepsFileText(target));
  PrintLine(stdout, refresh.Status());
  // Reached only once the save has gone through, so a failed export lists no changes.
  if (command.verbose) {
    for (const std::string& line : ChangeLines(refresh.Changes()))
      PrintLine(stdout, Decoded(ShownLine(line)));
  }
  return kSucceeded;
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments) {
  if (arguments.isEmpty()) return NotUnderstood(QStringLiteral("nothing to do"));
  // Help, then version, win over whatever else is given, even an unknown option: "--bogus --help"
  // shows the help.
  if (arguments.contains(QStringLiteral("--help"))) return Asking(CommandLine::Action::Help);
  if (arguments.contains(QStringLiteral("--version"))) return Asking(CommandLine::Action::Version);
  CommandLine command;
  for (qsizetype at = 0; at < arguments.size(); ++at) {
    const QString& argument = arguments[at];
    if (argument == kAllowEmptyOption) {
      command.allowEmpty = true;
    } else if (argument == kVerboseOption) {
      command.verbose = true;
    } else if (argument == kExportOption || argument.startsWith(kExportOption + QLatin1Char('='))) {
      if (!TakeExport(command, arguments, at))
        return NotUnderstood(QStringLiteral("--export given twice"));
    } else if (argument.startsWith(QLatin1Char('-'))) {
      return NotUnderstood(QStringLiteral("unknown option ") + argument);
    } else {
      return NotUnderstood(QStringLiteral("unexpected argument ") + argument);
    }
  }
  // Only --allow-empty or --verbose can have led here, as the list is not empty and other
  // arguments have returned. With both given, --allow-empty is the one named.
  if (command.action != CommandLine::Action::Export)
    return NotUnderstood((command.allowEmpty ? kAllowEmptyOption : kVerboseOption) +
                         QStringLiteral(" goes with --export"));
  return command;
}

QString UsageLine() {
  return QStringLiteral(
      "usage: updater [--export [FILE] [--allow-empty] [--verbose]] [--help] [--version]");
}

int RunCommandLine(int argc, char** argv) {
  ReachStartingConsole();
  // Has to exist before ProgramArguments, which on Windows reads the arguments from it, and before
  // Fetched runs its event loop.
  const QCoreApplication application(argc, argv);
  const CommandLine command = ReadCommandLine(ProgramArguments(argc, argv));
  switch (command.action) {
    case CommandLine::Action::Export:
      // Covers the whole export, so a standard exception from any of its steps ends in a printed
      // reason and code 1.
      try {
        return Export(command);
      } catch (const std::exception& error) {
        return Failed(Decoded(error.what()));
      }
    case CommandLine::Action::Help:
      PrintLine(stdout, HelpText());
      return kSucceeded;
    case CommandLine::Action::Version:
      PrintLine(stdout, QStringLiteral("updater " UPDATER_VERSION));
      return kSucceeded;
    // The other actions return inside the switch, so what follows it prints for Usage alone.
    case CommandLine::Action::Usage:
      break;
  }
  PrintLine(stderr,
            QStringLiteral("updater: ") + command.problem + QLatin1Char('\n') + UsageLine());
  return kNotUnderstood;
}

}  // namespace updater
