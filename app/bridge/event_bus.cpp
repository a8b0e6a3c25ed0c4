/*
 * Delivers named events to UI sinks and to backend listeners. Sinks run on the emitting thread
 * before the event is queued; listeners run later on the bus's own thread, one event at a time in
 * queue order. One mutex guards listeners and sinks, another the queue and its state. Once
 * stopped, the bus queues nothing more, though emit still calls the sinks.
 */
#include "app/bridge/event_bus.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace cuvelo::bridge {

EventBus::EventBus() : thread_([this] { dispatch(); }) {}

EventBus::~EventBus() {
  stop();
}

EventBus::Id EventBus::on(const std::string& name, Listener listener) {
  std::lock_guard lock(listeners_mutex_);
  const Id id = next_id_++;
  listeners_.emplace(id, Entry{name, std::move(listener), false});
  return id;
}

EventBus::Id EventBus::once(const std::string& name, Listener listener) {
  std::lock_guard lock(listeners_mutex_);
  const Id id = next_id_++;
  listeners_.emplace(id, Entry{name, std::move(listener), true});
  return id;
}

void EventBus::off(Id id) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.erase(id);
}

EventBus::Id EventBus::addUiSink(Sink sink) {
  std::lock_guard lock(listeners_mutex_);
  const Id id = next_id_++;
  sinks_.emplace(id, std::move(sink));
  return id;
}

void EventBus::removeUiSink(Id id) {
  std::lock_guard lock(listeners_mutex_);
  sinks_.erase(id);
}

void EventBus::emit(const std::string& name, Value value) {
  std::vector<Sink> sinks;
  {
    std::lock_guard lock(listeners_mutex_);
    for (const auto& [id, sink] : sinks_) sinks.push_back(sink);
  }
  // Called on copies, outside the lock, so a sink may add or remove sinks without deadlock.
  for (const auto& sink : sinks) sink(name, value);
  enqueue(name, std::move(value));
}

void EventBus::deliverFromUi(const std::string& name, Value value) {
  // Skips the sinks, so an event from the UI is not echoed to it.
  enqueue(name, std::move(value));
}

void EventBus::enqueue(const std::string& name, Value value) {
  {
    std::lock_guard lock(queue_mutex_);
    if (stopping_) return;
    queue_.emplace_back(name, std::move(value));
  }
  // Drain waits on the same condition, so notify_one could wake a drainer and leave the dispatcher
  // asleep.
  queue_cv_.notify_all();
}

void EventBus::drain() {
  std::unique_lock lock(queue_mutex_);
  // A listener must not call this: its own event keeps in_flight_ at 1.
  queue_cv_.wait(lock, [this] { return stopping_ || (queue_.empty() && in_flight_ == 0); });
}

void EventBus::stop() {
  {
    std::lock_guard lock(queue_mutex_);
    stopping_ = true;
  }
  queue_cv_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void EventBus::dispatch() {
  for (;;) {
    std::pair<std::string, Value> event;
    {
      std::unique_lock lock(queue_mutex_);
      queue_cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      event = std::move(queue_.front());
      queue_.pop_front();
      // Counted under the lock that popped it, or drain could return before the listeners ran.
      ++in_flight_;
    }
    std::vector<Listener> due;
    {
      std::lock_guard lock(listeners_mutex_);
      for (auto it = listeners_.begin(); it != listeners_.end();) {
        if (it->second.name != event.first) {
          ++it;
          continue;
        }
        due.push_back(it->second.listener);
        // Erased before the call, so a second queued event of that name cannot run it again.
        it = it->second.once ? listeners_.erase(it) : std::next(it);
      }
    }
    for (const auto& listener : due) {
      try {
        listener(event.second);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "listener of \"%s\" failed: %s\n", event.first.c_str(), e.what());
      }
    }
    {
      std::lock_guard lock(queue_mutex_);
      --in_flight_;
    }
    queue_cv_.notify_all();
  }
}

}  // namespace cuvelo::bridge
