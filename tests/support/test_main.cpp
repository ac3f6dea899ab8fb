// The main of every test binary: the inherited settings go before the
// first test, so a test sees only what it sets itself, in this process and
// in every program it starts.
#include <gtest/gtest.h>

#include "tests/support/process.h"

int main(int argc, char** argv) {
  test_support::scrub_own_environment();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
