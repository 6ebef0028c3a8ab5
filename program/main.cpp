/*
 * Hands over to the command line, or starts the window application with a callback that makes its
 * window.
 */
#include <QIcon>
#include <memory>

#include "command_line/command_line.h"
#include "window/application.h"
#include "window/updater.h"

int main(int argc, char** argv) {
  // With arguments the program is its command line, which opens no window.
  if (argc > 1) return updater::RunCommandLine(argc, argv);
  updater::TApplication application(argc, argv);
  application.setWindowIcon(QIcon(QStringLiteral(":/icons/updater.png")));
  QGuiApplication::setDesktopFileName(QStringLiteral("updater"));
  return application.Run([] {
    auto window = std::make_unique<updater::TFormUpdate>();
    // Taken before the move below, which leaves `window` null; the returned pointer carries the
    // ownership.
    updater::FormUpdate = window.get();
    return std::unique_ptr<QWidget>(std::move(window));
  });
}
