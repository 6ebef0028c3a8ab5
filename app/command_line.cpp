/*
 * Runs the program without a window, from arguments to exit code. ReadCommandLine turns the
 * arguments into a CommandLine, and RunCommandLine acts on its action. For an export, Export loads
 * the settings, waits in FetchedWhole for the download, builds the add-on's file and saves it. One
 * StandingsRefresh carries the page, the status text and the changes through these steps, so their
 * order matters. The export's outcome, thrown failures included, passes through ResultReport,
 * which prints it, logs it on request and picks the exit code.
 */
#include "app/command_line.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/console.h"
#include "app/displayed_text.h"
#include "app/refresh_log.h"
#include "app/shown_line.h"
#include "app/standings_refresh.h"
#include "app/status_texts.h"
#include "settings/window_settings.h"

namespace updater {
namespace {

constexpr int kSucceeded = 0;
constexpr int kNotExported = 1;
constexpr int kNotUnderstood = 2;
constexpr int kLogNotWritten = 3;

const QString kExportOption = QStringLiteral("--export");
const QString kAllowEmptyOption = QStringLiteral("--allow-empty");
const QString kVerboseOption = QStringLiteral("--verbose");
const QString kLogOption = QStringLiteral("--log");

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
                           "  --log LOG        adds the result as one dated line to the file LOG "
                           "(in the\n"
                           "                   current folder unless LOG names another)\n"
                           "  --help           shows this text\n"
                           "  --version        shows the program's version\n"
                           "Exit codes: 0 exported, 1 not exported (the reason goes to standard "
                           "error),\n"
                           "2 options not understood, 3 the line for --log could not be written.");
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
  // The action doubles as the mark that --export was seen: it starts as Usage, and nothing else in
  // ReadCommandLine's loop sets it.
  if (command.action == CommandLine::Action::Export) return false;
  command.action = CommandLine::Action::Export;
  const QString& argument = arguments[at];
  // "--export=out.lua" gives "out.lua". With nothing after the "=" the file stays empty, which
  // Export takes as the remembered file, the same as a bare --export.
  if (argument.startsWith(kExportOption + QLatin1Char('='))) {
    command.file = argument.mid(kExportOption.size() + 1);
  } else if (at + 1 < arguments.size() && !arguments[at + 1].startsWith(QLatin1Char('-'))) {
    // Moving the caller's index makes its loop skip the file name. An argument that starts with
    // "-" is left for the loop as an option, so such a file name needs the "=" form.
    command.file = arguments[++at];
  }
  return true;
}

// The value of an option that takes one, in the next argument or after "=";
// nothing where it has none.
std::optional<QString> TakeValue(const QString& option, const QStringList& arguments,
                                 qsizetype& at) {
  const QString& argument = arguments[at];
  // "--log=" gives an empty value, not nothing, so the caller checks for both.
  if (argument.startsWith(option + QLatin1Char('='))) return argument.mid(option.size() + 1);
  if (argument != option || at + 1 >= arguments.size() ||
      arguments[at + 1].startsWith(QLatin1Char('-')))
    return std::nullopt;
  return arguments[++at];
}

// Runs "Parse" of `url` to the end of its request. True when the request
// brought a page that was read to its end; else the status says why.
bool FetchedWhole(StandingsRefresh& refresh, const std::string& url) {
  QEventLoop loop;
  std::optional<std::uint16_t> errCode;
  // The loop is the connection's context: when it goes at the end of this function, the connection
  // goes too, and the lambda's references to locals are not used again.
  QObject::connect(&refresh, &StandingsRefresh::RequestDone, &loop, [&](std::uint16_t code) {
    errCode = code;
    loop.quit();
  });
  refresh.Fetch(url);
  // The request may already be done when Fetch returns. quit() on a loop that is not running has
  // no effect, so entering exec() then would wait for a signal that has passed.
  if (!errCode) loop.exec();
  return errCode == 0 && refresh.PageReadWhole();
}

// Where the export's result goes: standard output or error, and with --log
// the log too, as one dated line that is also what is printed.
class ResultReport {
 public:
  explicit ResultReport(QString log) : log_(std::move(log)) {}

  // The reason's lines are printed one under the other.
  int Failed(const QStringList& reason) const { return Report(stderr, reason, kNotExported); }
  int Failed(const QString& reason) const { return Failed(QStringList{reason}); }
  int Succeeded(const QString& result) const { return Report(stdout, {result}, kSucceeded); }

 private:
  // A log that cannot be written replaces the result's exit code, also that of a finished export.
  // The result's text is printed before that, so the export's outcome can still be seen there.
  int Report(std::FILE* stream, const QStringList& result, int exitCode) const {
    if (log_.isEmpty()) {
      PrintLine(stream, result.join(QLatin1Char('\n')));
      return exitCode;
    }
    const QString line = LogLine(QDateTime::currentDateTime(), result);
    PrintLine(stream, line);
    const QString notWritten = AppendLogLine(log_, line);
    if (notWritten.isEmpty()) return exitCode;
    PrintLine(stderr, notWritten);
    return kLogNotWritten;
  }

  QString log_;
};

// The export of the window, with the file named on the command line or
// remembered from the window's last export. A read that stopped early fails
// here, as the file would lack the members after the stop.
int Export(const CommandLine& command, const ResultReport& report) {
  const WindowSettings settings =
      LoadSettings(ConfigDirFrom(QDir::currentPath()) + QStringLiteral("config.ini"));
  const QString target =
      command.file.isEmpty() ? ExportFileFromSettings(settings.exportFile) : command.file;
  if (target.isEmpty())
    return report.Failed(QStringLiteral(
        "No file to export to: name one (updater --export FILE) or export once from the window"));
  StandingsRefresh refresh;
  refresh.SetAllowFloats(settings.allowFloats);
  if (!FetchedWhole(refresh, settings.url)) return report.Failed(refresh.Status());
  const std::optional<AddOnFile> file = refresh.MakeAddOnFile(settings);
  if (!file) return report.Failed(refresh.Status());
  const QString readText = refresh.Status();
  // A failed save throws, and its message is printed.
  QString refusal;
  // Stands in for the window's question: --allow-empty is the answer, given in advance. The
  // refusal's text is kept for the case that Save gives false.
  const auto allowed = [&](const ReplaceQuestion& question) {
    refusal = question.refusal;
    return command.allowEmpty;
  };
  if (!refresh.Save(target, *file, allowed))
    return report.Failed(
        QStringList{readText, QLatin1String(kNotExportedText) + QStringLiteral(": ") + refusal});
  // Reported before the changed members so that their lines follow the result. Those go to
  // standard output only, not to the log, and the code returned can be 3 although the file was
  // saved.
  const int exitCode = report.Succeeded(refresh.Status());
  if (command.verbose) {
    for (const std::string& line : ChangeLines(refresh.Changes()))
      PrintLine(stdout, Decoded(ShownLine(line)));
  }
  return exitCode;
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments) {
  if (arguments.isEmpty()) return NotUnderstood(QStringLiteral("nothing to do"));
  // Looked for before the options are read, so "--bogus --help" shows the help and reports
  // nothing. With both present, --help wins over --version.
  if (arguments.contains(QStringLiteral("--help"))) return Asking(CommandLine::Action::Help);
  if (arguments.contains(QStringLiteral("--version"))) return Asking(CommandLine::Action::Version);
  CommandLine command;
  for (qsizetype at = 0; at < arguments.size(); ++at) {
    const QString& argument = arguments[at];
    if (argument == kAllowEmptyOption) {
      command.allowEmpty = true;
    } else if (argument == kVerboseOption) {
      command.verbose = true;
    } else if (argument == kLogOption || argument.startsWith(kLogOption + QLatin1Char('='))) {
      const std::optional<QString> log = TakeValue(kLogOption, arguments, at);
      if (!log || log->isEmpty()) return NotUnderstood(QStringLiteral("--log needs a file"));
      command.log = *log;
    } else if (argument == kExportOption || argument.startsWith(kExportOption + QLatin1Char('='))) {
      if (!TakeExport(command, arguments, at))
        return NotUnderstood(QStringLiteral("--export given twice"));
    } else if (argument.startsWith(QLatin1Char('-'))) {
      return NotUnderstood(QStringLiteral("unknown option ") + argument);
    } else {
      return NotUnderstood(QStringLiteral("unexpected argument ") + argument);
    }
  }
  // Without --export, getting here means that at least one of the other three options was given,
  // as an empty list and unknown arguments have already returned. The first one set in this order
  // is named, so "--log=a --verbose" complains about --verbose; with the first two unset only
  // --log is left.
  if (command.action != CommandLine::Action::Export) {
    const QString& given = command.allowEmpty ? kAllowEmptyOption
                           : command.verbose  ? kVerboseOption
                                              : kLogOption;
    return NotUnderstood(given + QStringLiteral(" goes with --export"));
  }
  return command;
}

QString UsageLine() {
  return QStringLiteral(
      "usage: updater [--export [FILE] [--allow-empty] [--verbose] [--log LOG]] [--help] "
      "[--version]");
}

int RunCommandLine(int argc, char** argv) {
  ReachStartingConsole();
  // FetchedWhole's event loop needs an application object, and this one lives until the exit code
  // is returned.
  const QCoreApplication application(argc, argv);
  const CommandLine command = ReadCommandLine(ProgramArguments(argc, argv));
  switch (command.action) {
    case CommandLine::Action::Export: {
      // Outside the try, so that the handler can report a thrown failure the same way, into the
      // log as well.
      const ResultReport report(command.log);
      try {
        return Export(command, report);
      } catch (const std::exception& error) {
        return report.Failed(FailureText(error));
      }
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
  // The log is not used here: NotUnderstood starts a fresh CommandLine, so a --log read before the
  // fault is dropped.
  PrintLine(stderr,
            QStringLiteral("updater: ") + command.problem + QLatin1Char('\n') + UsageLine());
  return kNotUnderstood;
}

}  // namespace updater
