#include "app/command_line.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/console.h"
#include "app/displayed_text.h"
#include "app/shown_line.h"
#include "app/standings_refresh.h"
#include "app/status_texts.h"
#include "settings/window_settings.h"

namespace updater {
namespace {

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
  if (argument.startsWith(kExportOption + QLatin1Char('='))) {
    command.file = argument.mid(kExportOption.size() + 1);
  } else if (at + 1 < arguments.size() && !arguments[at + 1].startsWith(QLatin1Char('-'))) {
    command.file = arguments[++at];
  }
  return true;
}

// Runs "Parse" of `url` to the end of its request. True when the request
// brought a page that was read to its end; else the status says why.
bool FetchedWhole(StandingsRefresh& refresh, const std::string& url) {
  QEventLoop loop;
  std::optional<std::uint16_t> errCode;
  QObject::connect(&refresh, &StandingsRefresh::RequestDone, &loop, [&](std::uint16_t code) {
    errCode = code;
    loop.quit();
  });
  refresh.Fetch(url);
  if (!errCode) loop.exec();
  return errCode == 0 && refresh.PageReadWhole();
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
  const QString target =
      command.file.isEmpty() ? ExportFileFromSettings(settings.exportFile) : command.file;
  if (target.isEmpty())
    return Failed(QStringLiteral(
        "No file to export to: name one (updater --export FILE) or export once from the window"));
  StandingsRefresh refresh;
  refresh.SetAllowFloats(settings.allowFloats);
  if (!FetchedWhole(refresh, settings.url)) return Failed(refresh.Status());
  const std::optional<AddOnFile> file = refresh.MakeAddOnFile(settings);
  if (!file) return Failed(refresh.Status());
  const QString readText = refresh.Status();
  // A failed save throws, and its message is printed.
  QString refusal;
  const auto allowed = [&](const ReplaceQuestion& question) {
    refusal = question.refusal;
    return command.allowEmpty;
  };
  if (!refresh.Save(target, *file, allowed))
    return Failed(readText + QLatin1Char('\n') + QLatin1String(kNotExportedText) +
                  QStringLiteral(": ") + refusal);
  PrintLine(stdout, refresh.Status());
  if (command.verbose) {
    for (const std::string& line : ChangeLines(refresh.Changes()))
      PrintLine(stdout, Decoded(ShownLine(line)));
  }
  return kSucceeded;
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments) {
  if (arguments.isEmpty()) return NotUnderstood(QStringLiteral("nothing to do"));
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
  const QCoreApplication application(argc, argv);
  const CommandLine command = ReadCommandLine(ProgramArguments(argc, argv));
  switch (command.action) {
    case CommandLine::Action::Export:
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
    case CommandLine::Action::Usage:
      break;
  }
  PrintLine(stderr,
            QStringLiteral("updater: ") + command.problem + QLatin1Char('\n') + UsageLine());
  return kNotUnderstood;
}

}  // namespace updater
