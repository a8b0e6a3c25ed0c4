#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace cuvelo::app {

// Background tasks that start after a delay ("open the startup file 300 ms after the page is
// ready"). Each runs on a thread of its own; stop() cancels tasks still waiting and joins every
// thread, so no task outlives the objects it uses.
class DelayedTasks {
 public:
  DelayedTasks() = default;
  ~DelayedTasks();
  DelayedTasks(const DelayedTasks&) = delete;
  DelayedTasks& operator=(const DelayedTasks&) = delete;

  void after(std::chrono::milliseconds delay, std::function<void()> task);
  void stop();

 private:
  struct Task {
    std::thread thread;
    bool done = false;
  };
  std::mutex mutex_;
  std::condition_variable cv_;
  std::list<Task> tasks_;
  bool stopping_ = false;
};

}  // namespace cuvelo::app
