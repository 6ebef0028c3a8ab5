// The entry of the suites that drive the window: the tests run inside the
// program's own application object, as the window does.
#include <gtest/gtest.h>

#include "window/application.h"
#include "window/save_dialog.h"

int main(int argc, char** argv) {
  // Windows are built off screen unless a platform is chosen: without a display
  // the program would end at once, and test discovery would find no tests.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  updater::TApplication application(argc, argv);
  updater::TSaveDialog::UseToolkitDialog();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
