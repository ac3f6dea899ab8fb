/*
 * Shares out one job at a time among sleeping threads and the caller. start publishes the job
 * under the mutex and wakes the workers; serve and wait both go through take_tasks, which claims
 * indices from one atomic counter, and the thread that brings finished_ up to tasks_ wakes the
 * waiter. Each start needs its wait before the next start, since the job's fields are overwritten.
 */
#include "tools/xyplot/pool.h"

#include <system_error>

namespace xyplot::detail {

Pool::Pool(std::size_t workers) {
  threads_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    try {
      threads_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      break;  // the threads there are share the work
    }
  }
}

Pool::~Pool() {
  {
    // Set under the lock, so a worker cannot test the flag, miss the change and then sleep through
    // the notify.
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
}  // the threads join here

void Pool::start(std::size_t tasks, const std::function<void(std::size_t)>& work) {
  {
    const std::lock_guard lock(mutex_);
    work_ = &work;
    tasks_ = tasks;
    finished_ = 0;
    ++generation_;
    // Generation 3 gives 0x300000000, task 0 of job 3; a claim left from job 2 no longer matches.
    next_.store(generation_ << 32, std::memory_order_relaxed);
  }
  wake_.notify_all();
}

void Pool::take_tasks(std::uint64_t generation, std::size_t tasks,
                      const std::function<void(std::size_t)>& work) {
  std::size_t done = 0;
  std::uint64_t claim = next_.load(std::memory_order_relaxed);
  for (;;) {
    if (claim >> 32 != generation || (claim & 0xFFFFFFFFu) >= tasks) break;
    if (!next_.compare_exchange_weak(claim, claim + 1, std::memory_order_relaxed)) continue;
    work(static_cast<std::size_t>(claim & 0xFFFFFFFFu));
    ++done;
    claim = next_.load(std::memory_order_relaxed);
  }
  // A thread that ran nothing must not touch finished_, which may already count a newer job.
  if (done == 0) return;
  bool last = false;
  {
    const std::lock_guard lock(mutex_);
    finished_ += done;
    last = finished_ == tasks_;
  }
  if (last) idle_.notify_all();
}

void Pool::wait() {
  std::uint64_t generation = 0;
  std::size_t tasks = 0;
  const std::function<void(std::size_t)>* work = nullptr;
  {
    const std::lock_guard lock(mutex_);
    generation = generation_;
    tasks = tasks_;
    work = work_;
  }
  if (work) take_tasks(generation, tasks, *work);
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return finished_ == tasks_; });
  // Cleared under the lock, so a worker that wakes late goes on sleeping instead of picking up a
  // function that may be gone.
  work_ = nullptr;
}

void Pool::serve() {
  std::uint64_t seen = 0;
  for (;;) {
    std::size_t tasks = 0;
    const std::function<void(std::size_t)>* work = nullptr;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return ending_ || (generation_ != seen && work_ != nullptr); });
      if (ending_) return;
      seen = generation_;
      tasks = tasks_;
      work = work_;
    }
    take_tasks(seen, tasks, *work);
  }
}

}  // namespace xyplot::detail
