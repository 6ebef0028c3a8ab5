#pragma once
// The application object: start-up under one guard, and the default display
// of an exception that escapes a handler (a stop-icon message box titled with
// the application's title).

#include <QApplication>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace updater {

// "updater" for a program file named updater(.exe), "Updater" for UPDATER.EXE:
// the file's base name with its first letter as it is and the rest in lower case.
QString ApplicationTitle(const QString& programPath);

// The message as the exception display shows it: a full stop is added when the
// message is not empty and its last character sorts after ".".
QString ExceptionDisplayText(const QString& message);

// While the application object is built, Qt ends the process through abort()
// when it reaches no window system, as happens without a display. Built first,
// this base turns that end into a clear message on standard error and exit
// code 0; every other message goes to the handler that was in place before.
class EndWithoutDisplay {
 protected:
  EndWithoutDisplay();
  // The window system was reached: the earlier message handler takes over again.
  static void DisplayReached();
};

class TApplication : private EndWithoutDisplay, public QApplication {
 public:
  TApplication(int& argc, char** argv);

  // The default exception display: a modal message box with the text, the
  // application's title, an OK button and the stop icon.
  static void ShowException(const QString& message);

  // Runs `handler`; an exception that escapes it goes to ShowException (one
  // that is not a std::exception with an empty message) and the program goes on.
  static void Guarded(const std::function<void()>& handler);

  // Creates the main window, shows it and runs the event loop until it is
  // closed; a failure on the way is shown by ShowException. Returns 0 always.
  int Run(const std::function<std::unique_ptr<QWidget>()>& createMainWindow);

  // Events that Qt dispatches to the program's own objects are guarded too.
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace updater
