// The main of test programs with windows: one Qt session for all tests,
// offscreen unless WENDARO_TEST_DISPLAY asks for the display in DISPLAY
// (scripts/test runs them once more under xvfb-run that way).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "pm/session.h"

int main(int argc, char** argv) {
  if (std::getenv("WENDARO_TEST_DISPLAY") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  if (!os2::pm::OpenWindowSession("tests")) return 1;
  const int result = RUN_ALL_TESTS();
  os2::pm::CloseWindowSession();
  return result;
}
