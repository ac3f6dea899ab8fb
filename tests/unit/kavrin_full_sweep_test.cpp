// Every finite single-precision value through both builds. Takes minutes on
// all cores, so it carries the `long` label; kavrin_sweep_test samples it.
#include <gtest/gtest.h>

#include "tests/unit/kavrin_sweep.h"

namespace {

using common::u32;
using common::u64;

TEST(KavrinFullSweep, EveryFiniteFloatReadsBackWithinTheBuildsPrecision) {
  const kavrin_sweep::Totals totals = kavrin_sweep::run_parallel(
      u64{1} << 32, [](kavrin_sweep::Checker& c, u64 i) { c.check(static_cast<u32>(i)); });
  // 2^32 patterns less the 2 * (2^23 - 1) NaNs and the 2 infinities.
  EXPECT_EQ(totals.checked, (u64{1} << 32) - (u64{1} << 24));
  for (const kavrin_sweep::Failure& f : totals.failures) {
    ADD_FAILURE() << "bits " << std::hex << f.bits << std::dec << " (" << common::from_bits(f.bits)
                  << "), " << f.build << ": \"" << f.text << "\": " << f.why;
  }
  EXPECT_EQ(totals.failure_count, 0u);
}

}  // namespace
