/*
 * Runs submitted tasks on a set of threads that grows under load and shrinks again when idle.
 * submit() queues a task, joins threads that have ended and may start an extra one; work() is the
 * loop in which each thread takes a task, runs it unlocked and comes back for more. The queue, the
 * counters and the thread list share one mutex. stop() takes over the list and joins the threads
 * without that lock, which they need to finish.
 */
#include "bridge/worker_pool.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace cuvelo::bridge {

// A max_threads at or below core, such as the default 0, gives a pool without extra threads.
WorkerPool::WorkerPool(size_t core, size_t max_queued, size_t max_threads,
                       std::chrono::milliseconds linger)
    : core_(core),
      max_threads_(std::max(core, max_threads)),
      max_queued_(max_queued),
      linger_(linger) {
  std::lock_guard lock(queue_mutex_);
  for (size_t i = 0; i < core_; ++i) startWorker(false);
}

WorkerPool::~WorkerPool() {
  stop();
}

void WorkerPool::startWorker(bool extra) {
  workers_.emplace_back();
  // List iterators stay valid while other entries come and go, so the thread can keep this one to
  // set its own done flag.
  auto self = std::prev(workers_.end());
  ++alive_;
  self->thread = std::thread([this, self, extra] { work(self, extra); });
}

void WorkerPool::reapFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done) {
      it->thread.join();  // it has left work() and only returns now
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

bool WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(queue_mutex_);
    if (stopping_ || queue_.size() >= max_queued_) return false;
    queue_.push_back(std::move(task));
    reapFinished();
    // Every thread busy with tasks that may wait long: start another rather than queue behind.
    if (idle_ < queue_.size() && alive_ < max_threads_) startWorker(true);
  }
  queue_cv_.notify_one();
  return true;
}

size_t WorkerPool::threads() const {
  std::lock_guard lock(queue_mutex_);
  return alive_;
}

void WorkerPool::stop() {
  std::list<Worker> workers;
  {
    std::lock_guard lock(queue_mutex_);
    stopping_ = true;
    queue_.clear();
    workers.swap(workers_);
  }
  queue_cv_.notify_all();
  for (auto& w : workers) {
    // A task may call stop() from one of these threads, and a thread cannot join itself.
    if (w.thread.joinable() && w.thread.get_id() != std::this_thread::get_id())
      w.thread.join();
    else if (w.thread.joinable())
      w.thread.detach();
  }
}

void WorkerPool::work(std::list<Worker>::iterator self, bool extra) {
  std::unique_lock lock(queue_mutex_);
  for (;;) {
    ++idle_;
    bool timed_out = false;
    if (extra) {
      timed_out =
          !queue_cv_.wait_for(lock, linger_, [this] { return stopping_ || !queue_.empty(); });
    } else {
      queue_cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    }
    --idle_;
    if (queue_.empty() || timed_out) {
      // Stopping, or an extra thread without work: leave. `done` lets the next submit() join it;
      // after stop() took the list, stop() joins it instead.
      --alive_;
      if (!stopping_) self->done = true;
      return;
    }
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "worker task failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "worker task failed with an unknown exception\n");
    }
    // Destroys what the task captured while the lock is still free.
    task = nullptr;
    lock.lock();
  }
}

}  // namespace cuvelo::bridge
