// A sample of every region of single precision: every 4096th bit pattern,
// and every pattern within 10000 steps of a power of ten, where zero counts,
// digit counts and carries change. The whole range is kavrin_full_sweep_test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/unit/kavrin_sweep.h"

namespace {

using common::u32;
using common::u64;
using kavrin_sweep::Totals;

void report(const Totals& totals) {
  for (const kavrin_sweep::Failure& f : totals.failures) {
    ADD_FAILURE() << "bits " << std::hex << f.bits << std::dec << " (" << common::from_bits(f.bits)
                  << "), " << f.build << ": \"" << f.text << "\": " << f.why;
  }
  EXPECT_EQ(totals.failure_count, 0u);
}

TEST(KavrinSweep, EveryRegionReadsBackWithinTheBuildsPrecision) {
  constexpr u64 kStride = 4096;
  const Totals strided = kavrin_sweep::run_parallel(
      (u64{1} << 32) / kStride,
      [](kavrin_sweep::Checker& c, u64 i) { c.check(static_cast<u32>(i * kStride)); });
  EXPECT_GT(strided.checked, 1000000u);
  report(strided);

  // 1.0E-7 up to 1.0E38, both signs; the window reaches past the carry
  // region just below each power (half a unit of the fourth digit).
  constexpr int kWindow = 10000;
  std::vector<u32> centres;
  for (int k = -7; k <= 38; ++k) {
    const u32 b = common::bits(common::store(std::pow(10.0, k)));
    centres.push_back(b);
    centres.push_back(b | 0x80000000u);
  }
  centres.push_back(common::bits(65536.0F));
  const u64 per_centre = 2 * kWindow + 1;
  const Totals near =
      kavrin_sweep::run_parallel(centres.size() * per_centre, [&](kavrin_sweep::Checker& c, u64 i) {
        const u32 centre = centres[i / per_centre];
        c.check(centre - kWindow + static_cast<u32>(i % per_centre));
      });
  report(near);
}

}  // namespace
