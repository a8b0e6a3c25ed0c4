/*
 * Carries each emitted event along two routes: emit calls the UI sinks directly on the emitting
 * thread, then enqueue puts the event in a bounded queue, from which one thread running dispatch
 * hands it to the listeners of that name. Events from the UI take the second route only. One mutex
 * guards the listeners, sinks, ids and log, the other the queue, its counters and the stop flag;
 * the two are never held together. Callbacks run from copies with neither lock held, so they may
 * register, remove or emit.
 */
#include "bridge/event_bus.h"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace cuvelo::bridge {

// thread_ is declared last in the class, so dispatch starts only once the queue, mutexes and flags
// it uses are constructed.
EventBus::EventBus(std::size_t max_queued)
    : max_queued_(max_queued), thread_([this] { dispatch(); }) {}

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

// A delivery under way works on its own copies, so the listener may still be called after this
// returns.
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

void EventBus::setErrorLog(ErrorLog log) {
  std::lock_guard lock(listeners_mutex_);
  error_log_ = std::move(log);
}

void EventBus::reportFailure(const char* what, const std::string& name, const char* reason) {
  report(std::string(what) + " of \"" + name + "\" failed: " + reason);
}

void EventBus::report(const std::string& message) {
  // Copied out because a log that emits would lock listeners_mutex_ again.
  ErrorLog log;
  {
    std::lock_guard lock(listeners_mutex_);
    log = error_log_;
  }
  if (log) {
    try {
      log("EVENTS", message);
      return;
    } catch (...) {
      // A log that cannot be written falls back to standard error.
    }
  }
  std::fprintf(stderr, "EVENTS %s\n", message.c_str());
}

void EventBus::emit(const std::string& name, Value value) {
  std::vector<Sink> sinks;
  {
    std::lock_guard lock(listeners_mutex_);
    for (const auto& [id, sink] : sinks_) sinks.push_back(sink);
  }
  // Sinks run on the emitting thread, which may be a worker, the activity feed or a monitor:
  // an exception (an encoder refusing a value) must stop at the sink that threw.
  for (const auto& sink : sinks) {
    try {
      sink(name, value);
    } catch (const std::exception& e) {
      reportFailure("sink", name, e.what());
    } catch (...) {
      reportFailure("sink", name, "unknown exception");
    }
  }
  // Moved only here, after the sinks have read it; a sink that threw does not keep the event from
  // the listeners.
  enqueue(name, std::move(value));
}

void EventBus::deliverFromUi(const std::string& name, Value value) {
  enqueue(name, std::move(value));
}

void EventBus::enqueue(const std::string& name, Value value) {
  bool burst_starts = false;
  {
    std::lock_guard lock(queue_mutex_);
    if (stopping_) return;
    if (queue_.size() >= max_queued_) {
      ++dropped_;
      // exchange returns the old flag, so only the first drop of a burst reports. With a bound of
      // 4096, the flag clears when an event arrives to find 2048 or fewer queued.
      burst_starts = !std::exchange(dropping_, true);
    } else {
      // A burst ends once the listeners have caught up to half the bound, so a queue hovering
      // at the limit logs one line, not one per event.
      if (queue_.size() <= max_queued_ / 2) dropping_ = false;
      queue_.emplace_back(name, std::move(value));
    }
  }
  if (burst_starts) {
    // Logged outside the queue lock: the log may emit events itself.
    report("queue full (" + std::to_string(max_queued_) + " events): dropping \"" + name +
           "\" and what follows until the listeners catch up");
    return;
  }
  // The dispatch thread and callers of drain wait on the same condition, so waking just one could
  // miss the thread that has work.
  queue_cv_.notify_all();
}

std::uint64_t EventBus::droppedEvents() const {
  std::lock_guard lock(queue_mutex_);
  return dropped_;
}

// in_flight_ covers the event already taken off the queue but still with its listeners. A listener
// must not call this: its own event keeps the count at 1. Stopping also ends the wait, with events
// possibly undelivered.
void EventBus::drain() {
  std::unique_lock lock(queue_mutex_);
  queue_cv_.wait(lock, [this] { return stopping_ || (queue_.empty() && in_flight_ == 0); });
}

void EventBus::stop() {
  {
    std::lock_guard lock(queue_mutex_);
    stopping_ = true;
  }
  queue_cv_.notify_all();
  // A listener may call stop on the bus's own thread, which cannot join itself; a later stop from
  // another thread joins it then.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void EventBus::dispatch() {
  for (;;) {
    std::pair<std::string, Value> event;
    {
      std::unique_lock lock(queue_mutex_);
      queue_cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Checked before the queue, so events still queued at stop are not delivered.
      if (stopping_) return;
      event = std::move(queue_.front());
      queue_.pop_front();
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
        // A once listener is removed before it is called, so it stays gone even if it throws.
        it = it->second.once ? listeners_.erase(it) : std::next(it);
      }
    }
    for (const auto& listener : due) {
      try {
        listener(event.second);
      } catch (const std::exception& e) {
        reportFailure("listener", event.first, e.what());
      } catch (...) {
        reportFailure("listener", event.first, "unknown exception");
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
