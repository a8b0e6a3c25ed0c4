#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

namespace cuvelo::bridge {

// Named events with zero or one JSON value, in both directions between backend and UI.
//
// Backend listeners run one after another on the bus's own thread, in the order the events were
// emitted, so an emitter never waits for a listener. A listener that has long work to do hands
// it on to a worker.
//
// The queue to the listeners is bounded: an emitter never blocks and memory never grows without
// end behind a listener that hangs. An event that finds the queue full is dropped (UI sinks still
// get it: they run on the emitting thread) and counted; the first drop of each burst is one
// "EVENTS" line in the error log.
class EventBus {
 public:
  // The busiest producer, the activity feed, sends at most one event per 80 ms (12.5 a second);
  // the rest of the backend a few a minute. 4096 queued events are five minutes of the feed
  // alone: a queue that deep means a listener is stuck, not that the bus is busy.
  static constexpr std::size_t kMaxQueuedEvents = 4096;

  using Value = std::optional<nlohmann::json>;
  using Listener = std::function<void(const Value&)>;
  using Sink = std::function<void(const std::string& name, const Value& value)>;
  using Id = std::uint64_t;
  // Where a failing listener or sink is reported: (category, message).
  using ErrorLog = std::function<void(const std::string& category, const std::string& message)>;

  explicit EventBus(std::size_t max_queued = kMaxQueuedEvents);
  ~EventBus();
  EventBus(const EventBus&) = delete;
  EventBus& operator=(const EventBus&) = delete;

  Id on(const std::string& name, Listener listener);
  Id once(const std::string& name, Listener listener);
  void off(Id id);

  // From the backend: reaches backend listeners and every UI sink.
  void emit(const std::string& name, Value value = std::nullopt);
  // From the UI: reaches backend listeners only (the page notifies its own listeners itself).
  void deliverFromUi(const std::string& name, Value value = std::nullopt);

  // A host registers a sink to carry backend events to its page(s). Sinks are called on the
  // emitting thread and must not block.
  Id addUiSink(Sink sink);
  void removeUiSink(Id id);

  // A listener or sink that throws is reported here (standard error until one is set) and the
  // event goes on to the others: an event must never end the emitting thread or the bus's.
  void setErrorLog(ErrorLog log);

  // Events dropped because the queue was full, since the bus started.
  std::uint64_t droppedEvents() const;

  // Waits until every event queued so far has reached its listeners (tests, shutdown).
  void drain();
  void stop();

 private:
  struct Entry {
    std::string name;
    Listener listener;
    bool once = false;
  };
  void dispatch();
  void enqueue(const std::string& name, Value value);
  void reportFailure(const char* what, const std::string& name, const char* reason);
  void report(const std::string& message);

  std::mutex listeners_mutex_;
  std::map<Id, Entry> listeners_;
  std::map<Id, Sink> sinks_;
  Id next_id_ = 1;
  ErrorLog error_log_;  // guarded by listeners_mutex_

  const std::size_t max_queued_;
  mutable std::mutex queue_mutex_;
  std::condition_variable queue_cv_;
  std::deque<std::pair<std::string, Value>> queue_;
  std::uint64_t dropped_ = 0;  // guarded by queue_mutex_
  bool dropping_ = false;      // in a burst of drops; guarded by queue_mutex_
  size_t in_flight_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace cuvelo::bridge
