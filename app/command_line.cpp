#include "app/command_line.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/console.h"
#include "app/displayed_text.h"
#include "app/front_end_steps.h"
#include "app/locale_separator.h"
#include "download/http_cli.h"
#include "download/http_url.h"
#include "download/status_texts.h"
#include "export/lua_export.h"
#include "settings/window_settings.h"
#include "standings/read_members.h"

namespace updater {
namespace {

constexpr int kSucceeded = 0;
constexpr int kNotExported = 1;
constexpr int kNotUnderstood = 2;

const QString kExportOption = QStringLiteral("--export");
const QString kAllowEmptyOption = QStringLiteral("--allow-empty");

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
                           "  --help           shows this text\n"
                           "  --version        shows the program's version\n"
                           "Exit codes: 0 exported, 1 not exported (the reason goes to standard "
                           "error),\n"
                           "2 options not understood.");
}

void PrintLine(std::FILE* stream, const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
  std::fflush(stream);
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

// Downloads the page at the address of the settings as the window's "Parse"
// does, and reads each body that ends, keeping the text that the window's
// status line would show meanwhile.
class PageDownload {
 public:
  explicit PageDownload(const WindowSettings& settings) : settings_(settings) {
    client_.OnSessionConnected = [this] { status_ = QLatin1String(kRequestingText); };
    client_.OnSocketError = [this] { status_ = QLatin1String(kUnableToConnectText); };
    client_.OnDocBegin = [this] { lastBodyStart_ = BeginBody(page_, client_); };
    client_.OnDocData = [this](const char* buffer, int len) {
      AppendPiece(page_, buffer, len);
      status_ = QString::number(page_.size());
    };
    client_.OnDocEnd = [this] { ReadBody(); };
    client_.OnRequestDone = [this](THttpRequest, std::uint16_t errCode) {
      const QString text = RequestDoneText(client_, errCode, status_);
      if (!text.isEmpty()) status_ = text;
      errCode_ = errCode;
      loop_.quit();
    };
  }

  // Runs the request to its end. The reading of the last body, or nothing
  // when the request failed or brought no page; the status says why.
  std::optional<MembersRead> Run() {
    client_.URL = QByteArray::fromStdString(settings_.url);
    try {
      client_.GetASync();
    } catch (const EHttpException& error) {
      status_ = Decoded(error.what());
      return std::nullopt;
    }
    if (!errCode_) loop_.exec();
    if (errCode_ != 0) return std::nullopt;
    return std::move(reading_);
  }

  const QString& Status() const { return status_; }

 private:
  void ReadBody() {
    const std::string_view page(page_.constData(), static_cast<std::size_t>(page_.size()));
    const std::string_view lastBody = page.substr(std::min(lastBodyStart_, page.size()));
    reading_ = ReadMembers(page, lastBody, PoolFromFragment(FragmentOf(settings_.url).value_or("")),
                           LocaleDecimalSeparator(), settings_.allowFloats);
    status_ = StatusAfterReading(*reading_, client_);
  }

  const WindowSettings& settings_;
  THttpCli client_;
  QEventLoop loop_;
  QByteArray page_;
  std::size_t lastBodyStart_ = 0;
  QString status_;
  std::optional<std::uint16_t> errCode_;
  std::optional<MembersRead> reading_;
};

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
  PageDownload download(settings);
  const std::optional<MembersRead> reading = download.Run();
  if (!reading || reading->stop != ReadStop::kNone) return Failed(download.Status());
  const std::optional<std::string> fileText =
      ExportFileText(reading->rows, settings, LocaleDecimalSeparator());
  if (!fileText) return Failed(QLatin1String(kNumericFieldsErrorText));
  if (reading->rows.empty() && !command.allowEmpty && FileListsMembers(target))
    return Failed(download.Status() + QLatin1Char('\n') + QLatin1String(kNotExportedText) +
                  QStringLiteral(": the page has no members and ") + ShownPath(target) +
                  QStringLiteral(" lists some; --allow-empty replaces it"));
  SaveFileReplacing(target, *fileText);  // a failed save throws, and its message is printed
  PrintLine(stdout, ExportedText(reading->rows.size(), target));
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
    return NotUnderstood(kAllowEmptyOption + QStringLiteral(" goes with --export"));
  return command;
}

QString UsageLine() {
  return QStringLiteral("usage: updater [--export [FILE] [--allow-empty]] [--help] [--version]");
}

int RunCommandLine(int argc, char** argv) {
  ReachStartingConsole();
  const QCoreApplication application(argc, argv);
  const CommandLine command = ReadCommandLine(QCoreApplication::arguments().mid(1));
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
