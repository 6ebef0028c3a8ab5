/*
 * Runs the GoogleTest cases while one TApplication object is alive.
 */
#include <gtest/gtest.h>

#include "app/application.h"

int main(int argc, char** argv) {
  updater::TApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
