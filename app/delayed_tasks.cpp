/*
 * Gives each task its own thread, which waits out the delay on a condition variable, runs the task
 * unless stop() came first, then marks its list entry done. The next after() or stop() joins
 * finished threads; once stop() has run, after() ignores new tasks.
 */
#include "app/delayed_tasks.h"

#include <cstdio>
#include <exception>

namespace cuvelo::app {

DelayedTasks::~DelayedTasks() {
  stop();
}

void DelayedTasks::after(std::chrono::milliseconds delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  // Join the threads of finished tasks here so the list does not grow over a long session.
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    if (it->done) {
      it->thread.join();
      it = tasks_.erase(it);
    } else {
      ++it;
    }
  }
  Task& slot = tasks_.emplace_back();
  slot.thread = std::thread([this, &slot, delay, task = std::move(task)] {
    bool run = false;
    {
      std::unique_lock wait_lock(mutex_);
      // False from wait_for means the delay passed with stopping_ still unset; a delay of 0 ms
      // therefore runs the task without waiting.
      run = !cv_.wait_for(wait_lock, delay, [this] { return stopping_; });
    }
    if (run) {
      try {
        task();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "background task failed: %s\n", e.what());
      } catch (...) {
        // Anything leaving a thread's function ends the program.
        std::fprintf(stderr, "background task failed: unknown exception\n");
      }
    }
    std::lock_guard done_lock(mutex_);
    slot.done = true;
  });
}

void DelayedTasks::stop() {
  std::list<Task> tasks;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Splicing moves the list nodes themselves, so the `slot` reference each thread holds stays
    // valid.
    tasks.splice(tasks.end(), tasks_);
  }
  cv_.notify_all();
  for (auto& t : tasks) {
    if (t.thread.joinable() && t.thread.get_id() != std::this_thread::get_id())
      t.thread.join();
    else if (t.thread.joinable())
      t.thread.detach();
  }
}

}  // namespace cuvelo::app
