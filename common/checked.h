#pragma once
// Checked 32-bit signed arithmetic: every operation raises F6099 at the
// caller's statement on overflow, so no signed overflow (undefined
// behaviour) ever happens.

#include "common/fatal.h"
#include "common/numeric.h"
#include "common/types.h"

namespace common::ck {

inline i32 add(i32 a, i32 b, SourcePos where) {
  i32 r;
  if (__builtin_add_overflow(a, b, &r)) raise_fatal(err::F6099, Statement::debug, where);
  return r;
}
inline i32 sub(i32 a, i32 b, SourcePos where) {
  i32 r;
  if (__builtin_sub_overflow(a, b, &r)) raise_fatal(err::F6099, Statement::debug, where);
  return r;
}
inline i32 mul(i32 a, i32 b, SourcePos where) {
  i32 r;
  if (__builtin_mul_overflow(a, b, &r)) raise_fatal(err::F6099, Statement::debug, where);
  return r;
}
// Negation overflows only for the most negative value.
inline i32 neg(i32 a, SourcePos where) { return sub(0, a, where); }
// A real truncated toward zero into 32 bits; one beyond them (or not a
// number) is an overflow like any other.
inline i32 trunc(f64 x, SourcePos where) {
  if (!fits_i32(x)) raise_fatal(err::F6099, Statement::debug, where);
  return trunc_i32(x);
}

}  // namespace common::ck
