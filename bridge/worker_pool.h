#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace cuvelo::bridge {

// Threads working off one queue: `core` threads always, and up to `max_threads` when every
// thread is busy (a call that waits on a dialog or a slow device must not hold up the calls
// queued behind it); the extra threads end after `linger` without work. The queue is bounded:
// a task beyond the bound is refused rather than letting callers pile up without limit.
class WorkerPool {
 public:
  WorkerPool(size_t core, size_t max_queued, size_t max_threads = 0,
             std::chrono::milliseconds linger = std::chrono::seconds(10));
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False when the queue is full or the pool is stopping; the task then does not run.
  bool submit(std::function<void()> task);

  // Lets running tasks finish, drops queued ones, joins the threads. Idempotent.
  void stop();

  // Threads alive now (core and extra).
  size_t threads() const;

 private:
  struct Worker {
    std::thread thread;
    bool done = false;
  };
  void startWorker(bool extra);  // queue_mutex_ held
  void work(std::list<Worker>::iterator self, bool extra);
  void reapFinished();  // queue_mutex_ held

  const size_t core_;
  const size_t max_threads_;
  const size_t max_queued_;
  const std::chrono::milliseconds linger_;
  mutable std::mutex queue_mutex_;
  std::condition_variable queue_cv_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  size_t idle_ = 0;
  size_t alive_ = 0;
  std::list<Worker> workers_;
};

}  // namespace cuvelo::bridge
