#include "app/application.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>
#include <exception>

namespace updater {

QString ApplicationTitle(const QString& programPath) {
  const QString base = QFileInfo(programPath).completeBaseName();
  return base.left(1) + base.mid(1).toLower();
}

QString ExceptionDisplayText(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
    TApplication::ShowException(QString::fromLocal8Bit(error.what()));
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

bool TApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  ShowingExceptions([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace updater
