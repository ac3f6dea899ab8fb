/*
 * Builds the text of fault messages and stores the values of a column as they arrive. A Store
 * fills its reserved array first and, once that is full, only blocks, so the column is the array
 * followed by the blocks in order; take joins them.
 */
#include "tools/xyplot/reader.h"

#include <stdexcept>

namespace xyplot::detail {

std::string located(std::string_view name, std::size_t line, std::size_t column,
                    std::string_view reason) {
  std::string out(name);
  out += ':';
  out += std::to_string(line);
  if (column != 0) {
    out += ':';
    out += std::to_string(column);
  }
  out += ": ";
  out += reason;
  return out;
}

std::string unlocated(std::string_view name, std::string_view reason) {
  std::string out(name);
  out += ": ";
  out += reason;
  return out;
}

void Store::reserve(std::size_t count) {
  try {
    first_.reserve(count);
  } catch (const std::bad_alloc&) {
    // Too large to reserve at once: the blocks take it all.
  } catch (const std::length_error&) {
  }
}

void Store::append(const f32* values, std::size_t count, std::size_t stride) {
  std::size_t i = 0;
  // Once a block exists the array is closed: adding to it would put later values before earlier
  // ones.
  if (blocks_.empty()) {
    const std::size_t n = std::min(count, first_.capacity() - first_.size());
    for (; i < n; ++i) first_.push_back(values[i * stride]);
  }
  while (i < count) {
    if (at_ == end_) grow();
    const std::size_t n = std::min(count - i, static_cast<std::size_t>(end_ - at_));
    for (std::size_t k = 0; k < n; ++k, ++i) *at_++ = values[i * stride];
  }
}

f32* Store::extend(std::size_t count) {
  const std::size_t at = first_.size();
  first_.resize(at + count);  // within the capacity: nothing moves, nothing is written
  return first_.data() + at;
}

Values Store::take(std::size_t count) {
  Values out = std::move(first_);
  if (!blocks_.empty()) {
    out.reserve(count);
    for (auto& block : blocks_) {
      // With an empty array and a count of 300000, the first block gives 262144 values and the
      // second the remaining 37856, so the unwritten end of the last block is left out.
      const std::size_t n = std::min(kBlock, count - out.size());
      out.insert(out.end(), block.get(), block.get() + n);
      block.reset();
    }
  }
  blocks_.clear();
  at_ = end_ = nullptr;
  return out;
}

void Store::grow() {
  blocks_.push_back(std::make_unique_for_overwrite<f32[]>(kBlock));
  // These point into the block's own memory, so they stay good when blocks_ itself reallocates.
  at_ = blocks_.back().get();
  end_ = at_ + kBlock;
}

}  // namespace xyplot::detail
