#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cuvelo::bridge {

// A fixed set of threads working off one queue. The queue is bounded: a task beyond the bound
// is refused rather than letting callers pile up without limit.
class WorkerPool {
 public:
  WorkerPool(size_t threads, size_t max_queued);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False when the queue is full or the pool is stopping; the task then does not run.
  bool submit(std::function<void()> task);

  // Lets running tasks finish, drops queued ones, joins the threads. Idempotent.
  void stop();

 private:
  void work();

  const size_t max_queued_;
  std::mutex queue_mutex_;
  std::condition_variable queue_cv_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace cuvelo::bridge
