#pragma once
// One set of worker threads for the whole of an input. A job is a count of
// tasks and a function of the task's index; the workers and the thread that
// waits take the tasks in turn, so a job runs even where no thread could be
// started. The caller may do other work between start and wait.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace xyplot::detail {

class Pool {
 public:
  // Starts up to `workers` threads; fewer when the system refuses more.
  explicit Pool(std::size_t workers);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // How many threads share a job, the caller's included.
  std::size_t size() const { return threads_.size() + 1; }

  // Hands out work(0) ... work(tasks - 1), tasks < 2^32; `work` must not
  // throw and must stay alive until wait() returns.
  void start(std::size_t tasks, const std::function<void(std::size_t)>& work);
  // Takes tasks until none is left, then waits for the others to finish.
  void wait();

  void run(std::size_t tasks, const std::function<void(std::size_t)>& work) {
    start(tasks, work);
    wait();
  }

 private:
  void serve();
  // Runs tasks of job `generation` until none is left to take; a thread
  // that comes late finds the counter on a newer job and takes nothing.
  void take_tasks(std::uint64_t generation, std::size_t tasks,
                  const std::function<void(std::size_t)>& work);

  std::mutex mutex_;
  std::condition_variable wake_;  // a job has started, or the pool ends
  std::condition_variable idle_;  // the last task of a job has finished
  const std::function<void(std::size_t)>* work_ = nullptr;
  std::size_t tasks_ = 0;
  // The job's generation in the high half, the next task in the low half,
  // so a task is claimed for one job only.
  std::atomic<std::uint64_t> next_{0};
  std::size_t finished_ = 0;  // under mutex_
  std::uint64_t generation_ = 0;
  bool ending_ = false;
  std::vector<std::jthread> threads_;
};

}  // namespace xyplot::detail
