// Every program people run tells the one version of the project, the number
// the build was configured with, and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"
#include "wabrin_version.h"

namespace {

TEST(Programs, VersionIsTheProjectsOwn) {
  for (const char* program : {"wabrin", "wabrin1", "xyplot", "probe"}) {
    SCOPED_TRACE(program);
    const test_support::Result run =
        test_support::run(test_support::built_program(program), "", {.args = {"--version"}});
    EXPECT_EQ(run.status(), 0);
    EXPECT_EQ(run.out, std::string(program) + " " + std::string(wabrin::kVersion) + "\n");
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
