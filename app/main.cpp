/*
 * Creates the application object first, since Qt needs it before a widget, then lets Run create,
 * show and own the window that FormUpdate points to.
 */
#include <QIcon>
#include <memory>

#include "app/application.h"
#include "app/updater.h"

int main(int argc, char** argv) {
  updater::TApplication application(argc, argv);
  application.setWindowIcon(QIcon(QStringLiteral(":/icons/updater.png")));
  QGuiApplication::setDesktopFileName(QStringLiteral("updater"));
  return application.Run([] {
    auto window = std::make_unique<updater::TFormUpdate>();
    updater::FormUpdate = window.get();
    return std::unique_ptr<QWidget>(std::move(window));
  });
}
