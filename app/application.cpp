/*
 * Starts the window program and shows exceptions in place of letting them escape.
 * EndWithoutDisplay swaps in a message handler that ends the process when Qt reports a fatal error
 * during start, and TApplication's constructor puts the earlier one back. Run, notify and Guarded
 * then pass their work through ShowingExceptions, which turns a throw into a message box.
 */
#include "app/application.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/status_texts.h"

namespace updater {

// The base name ends at the last dot, and only the letters after the first are lowered:
// "/opt/UPDATER.exe" gives "Updater".
QString ApplicationTitle(const QString& programPath) {
  const QString base = QFileInfo(programPath).completeBaseName();
  return base.left(1) + base.mid(1).toLower();
}

// Compares character codes: "Disk full" gains a full stop, while a text ending in "." or "!" stays
// as it is, as does an empty one.
QString ExceptionDisplayText(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

namespace {

QtMessageHandler handlerBeforeStart = nullptr;

void EndIfNoWindowSystem(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
  if (type != QtFatalMsg) {
    handlerBeforeStart(type, context, message);
    return;
  }
  std::fputs(
      "updater: the window cannot be shown because no display could be opened.\n"
      "Start the program on a desktop, where DISPLAY or WAYLAND_DISPLAY names the display.\n",
      stderr);
  // _Exit need not flush streams, so the text is pushed out first.
  std::fflush(stderr);
  // Nothing was built that needs tearing down, and Qt's half-made state must not be.
  std::_Exit(0);
}

}  // namespace

EndWithoutDisplay::EndWithoutDisplay() {
  handlerBeforeStart = qInstallMessageHandler(EndIfNoWindowSystem);
}

void EndWithoutDisplay::DisplayReached() { qInstallMessageHandler(handlerBeforeStart); }

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { DisplayReached(); }

void TApplication::ShowException(const QString& message) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(applicationFilePath()),
                  ExceptionDisplayText(message), QMessageBox::Ok);
  box.setObjectName(QStringLiteral("ExceptionMessageBox"));
  box.exec();
}

namespace {

// Calls `body`, handing whatever it throws to the exception display.
template <typename Body>
void ShowingExceptions(Body&& body) {
  try {
    body();
  } catch (const std::exception& error) {
    TApplication::ShowException(FailureText(error));
  } catch (...) {
    TApplication::ShowException(QString());
  }
}

}  // namespace

void TApplication::Guarded(const std::function<void()>& handler) { ShowingExceptions(handler); }

int TApplication::Run(const std::function<std::unique_ptr<QWidget>()>& createMainWindow) {
  ShowingExceptions([&] {
    std::unique_ptr<QWidget> mainWindow = createMainWindow();
    mainWindow->show();
    exec();
  });
  return 0;
}

// An exception must not pass through Qt's event loop; after one, the event counts as not handled.
bool TApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  ShowingExceptions([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace updater
