/*
 * Draws 200000 random axis ranges from a fixed seed and checks AXSCAL on the usable ones, stopping
 * at the first failure.
 */
#include <gtest/gtest.h>

#include "tests/unit/vorne_axscal_sweep.h"

namespace vorne {
namespace {

TEST(AxscalSweep, ManyRandomExtremesStaySound) { testing_support::sweep(200000, 7); }

}  // namespace
}  // namespace vorne
